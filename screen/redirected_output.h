// Console text on a standard output that is no terminal: the raw bytes, with
// every line end and every CR or LF in the text as CR LF, and the print column
// they leave. Nothing wraps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/host.h"

namespace kelpod3 {

// The print column counts every byte since the last line end (tabs and the
// other control bytes one each). The bytes are kept and written to standard
// output in blocks of at least 8 KiB; writeOut writes out the rest.
class RedirectedOutput {
 public:
  explicit RedirectedOutput(Host& host) : host_(host) {}

  void write(std::string_view bytes);
  void lineEnd();
  int column() const { return column_; }
  void writeOut();

 private:
  static constexpr std::size_t kBlockSize = 8192;

  void advanceColumn(std::size_t bytes);

  Host& host_;
  int column_ = 0;
  std::string buffer_;  // bytes not written yet
};

}  // namespace kelpod3
