/*
 * Remembers the byte last put in each terminal cell; show compares and records in one step, so a
 * caller told true must then send that cell.
 */
#include "screen/shown_cells.h"

#include <algorithm>

namespace kelpod3 {

namespace {

// A cell whose glyph shows nothing.
bool isBlank(unsigned char byte) {
  return byte == ' ' || byte == 0 || byte == 0xFF;
}

}  // namespace

void ShownCells::clear() {
  for (auto& row : cells_) row.fill(' ');
}

bool ShownCells::show(int row, int column, unsigned char byte) {
  unsigned char& shown = cells_[row - 1][column - 1];
  // Bytes are compared, not looks: 0 over a space counts as a change though both are blank.
  if (byte == shown) return false;
  shown = byte;
  return true;
}

int ShownCells::lastRowWithText(int rows, int columns) const {
  for (int row = rows; row >= 1; --row) {
    const auto& cells = cells_[row - 1];
    // `columns` may be at most 80, or `end` passes the row's array.
    const auto end = cells.begin() + columns;
    if (std::find_if_not(cells.begin(), end, isBlank) != end) return row;
  }
  return 0;
}

}  // namespace kelpod3
