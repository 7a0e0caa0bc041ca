/*
 * Clips the screen to the terminal's size and slides the rows shown to keep the print position in
 * sight.
 */
#include "screen/terminal_layout.h"

#include <algorithm>

namespace kelpod3 {

void TerminalLayout::follow(int printRow) {
  // With 10 visible rows, print row 15 gives first row 6; print row 4 gives -5, raised to 1.
  firstRow_ = std::max(1, printRow - visibleRows() + 1);
}

int TerminalLayout::visibleRows() const {
  return std::min(kScreenRows, size_.rows);
}

int TerminalLayout::visibleColumns() const {
  return std::min(kScreenColumns, size_.columns);
}

int TerminalLayout::cursorColumn(ScreenCursor cursor) const {
  // Column 81, after a full row, becomes 80, or 40 on a terminal 40 wide.
  return std::min({cursor.column, kScreenColumns, visibleColumns()});
}

}  // namespace kelpod3
