/*
 * Tracks the print column alongside the bytes written, so that wrapping and tabs need no terminal.
 */
#include "bench/floor_console.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace kelpod3::bench {

FloorConsole::FloorConsole(std::size_t block) : out_(STDOUT_FILENO, "standard output", block) {}

void FloorConsole::printText(std::string_view item) {
  // A full row ends only when the next non-empty item arrives; an item wider than 80 starts at
  // column 0 and is not split.
  if (!item.empty() && column_ > 0 && item.size() + column_ > kWidth) lineEnd();
  out_ << item;
  column_ += item.size();
}

void FloorConsole::printLine(std::string_view item) {
  printText(item);
  lineEnd();
}

void FloorConsole::tabTo(int column) {
  // Zero-based and wrapped at the width: 15 gives 14, 81 gives 0.
  const auto target = static_cast<std::size_t>(std::max(column - 1, 0) % kWidth);
  static const std::string spaces(kWidth, ' ');
  if (column_ > target) lineEnd();
  out_ << std::string_view(spaces).substr(0, target - column_);
  column_ = target;
}

void FloorConsole::lineEnd() {
  out_ << "\r\n";
  column_ = 0;
}

}  // namespace kelpod3::bench
