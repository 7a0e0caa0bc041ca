// TerminalLayout: where the console's 80 by 25 cells stand on a terminal of
// any size. A terminal larger than 80 by 25 shows the cells at its top left.
// A narrower one shows the left columns that fit; a lower one shows as many
// rows as fit, from row 1 while the print position lies among them, else the
// rows that end with the print position's row, so that the line being
// written (a report, the closing prompt) is always in sight.
#pragma once

#include "host/host_types.h"
#include "screen/screen_model.h"

namespace kelpod3 {

class TerminalLayout {
 public:
  // The terminal has `size` (it was cleared for it).
  void resize(TerminalSize size) { size_ = size; }
  bool sizeIs(TerminalSize size) const {
    return size.rows == size_.rows && size.columns == size_.columns;
  }
  // The rows shown end with the print position's row when it lies below them.
  void follow(int printRow);

  int terminalRows() const { return size_.rows; }
  int terminalColumns() const { return size_.columns; }
  // The terminal's rows and columns that show cells.
  int visibleRows() const;
  int visibleColumns() const;
  // The screen's row shown on the terminal's row `row`.
  int screenRow(int row) const { return firstRow_ + row - 1; }
  // The terminal's cell nearest the print position.
  int cursorRow(ScreenCursor cursor) const { return cursor.row - firstRow_ + 1; }
  int cursorColumn(ScreenCursor cursor) const;

 private:
  TerminalSize size_;
  int firstRow_ = 1;  // the screen's row on the terminal's first row
};

}  // namespace kelpod3
