// ShownCells: what the terminal shows now of the console's screen, cell by
// cell in the terminal's rows and columns, so that a drawing sends only the
// cells whose byte differs from the model's.
#pragma once

#include "screen/screen_model.h"

namespace kelpod3 {

class ShownCells {
 public:
  // The terminal was cleared: every cell shows a blank.
  void clear();
  // The terminal is about to show `byte` in a cell (row and column from 1):
  // false when it shows it already.
  bool show(int row, int column, unsigned char byte);
  // The last row (from 1) that shows a character among the first `rows`
  // rows and `columns` columns, or 0.
  int lastRowWithText(int rows, int columns) const;

 private:
  ScreenCells cells_{};
};

}  // namespace kelpod3
