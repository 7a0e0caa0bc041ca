// Printing texts and numbers to a print target. Every operation on a channel
// checks the target before it writes any byte: 52 for a number that is not
// open, 54 for a channel open for input.
#pragma once

#include <cstdint>
#include <string_view>

#include "files/channels.h"
#include "screen/console.h"
#include "screen/print_target.h"
#include "text/text.h"

namespace kelpod3 {

// A text or number is one item: on the console an item longer than what is
// left of the row (and not at column 0) starts on the next row; channels have
// no such rule, and their line end is CR LF.
class Printer {
 public:
  Printer(Console& console, Channels& channels);

  void printText(PrintTarget target, const Text& text);
  // The text (which may be empty), then a line end.
  void printLine(PrintTarget target, const Text& text);
  void printInteger(PrintTarget target, std::int16_t value);
  void printNumber(PrintTarget target, float value);
  // Moves the print position to column `column` (counted from 1) of the
  // line, taken modulo the width (80 on the console, 255 on a channel), with
  // a line end first when the print position is already beyond it.
  void tabTo(PrintTarget target, std::int16_t column);

 private:
  void placeItem(PrintTarget target, std::string_view item, bool endLine);

  Console& console_;
  Channels& channels_;
};

}  // namespace kelpod3
