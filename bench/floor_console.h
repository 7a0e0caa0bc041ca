// The console of the floors, for a standard output that is not a terminal:
// the bytes go to standard output in blocks, and the print column, the fit
// rule of an item and tabTo work as in the program's redirected console
// (width 80, CR LF line ends), so that the floors print the title box, the
// progress line of each area and the count line byte for byte as kelpod3.
#pragma once

#include <cstddef>
#include <string_view>

#include "bench/output_file.h"

namespace kelpod3::bench {

class FloorConsole {
 public:
  explicit FloorConsole(std::size_t block);

  // One item: a line end first when it does not fit the rest of the row.
  void printText(std::string_view item);
  void printLine(std::string_view item);
  // Spaces up to column `column` (1-based), after a line end when the print
  // column is already past it.
  void tabTo(int column);

 private:
  static constexpr int kWidth = 80;

  void lineEnd();

  OutputFile out_;
  std::size_t column_ = 0;
};

}  // namespace kelpod3::bench
