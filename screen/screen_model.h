// The console's screen as pure state: 25 rows of 80 one-byte cells, the print
// position and the cursor's visibility and shape, changed by console text and
// the screen operations. It draws and writes nothing; a bell is only counted.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelpod3 {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

using ScreenCells = std::array<std::array<unsigned char, kScreenColumns>, kScreenRows>;

// The print position (row 1 to 25, column 1 to 81) and whether the cursor is
// shown there; on column 81 it is shown on column 80.
struct ScreenCursor {
  int row = 1;
  int column = 1;
  bool visible = false;
};

// It starts blank with the print position at row 1, column 1 and the cursor
// hidden, its scan lines 7 to 7. Rows 1 to 24 scroll; row 25 is reached only
// by locate. Every cell shows in the one colour attribute, light grey on black.
class ScreenModel {
 public:
  ScreenModel();

  // Console text. Bytes 32 to 255 and most control bytes are glyphs; 7 counts
  // a bell, 9 moves to the next tab stop (every 8 columns) with spaces, 10 and
  // 13 end the line, 11 homes the cursor, 12 clears the screen, 28 to 31 move
  // the cursor right, left, up and down within the scrolling rows. A glyph
  // after a full row first ends the line.
  void write(std::string_view bytes);
  // Column 1 of the next row; a line end on row 24 or 25 scrolls rows 1 to
  // 24 up and leaves the print position on row 24, row 25 unchanged.
  void lineEnd();
  // Fills all 25 rows with spaces and puts the print position at row 1,
  // column 1.
  void clear();
  // Each argument may be omitted. Error 5 for an argument outside 0 to 255,
  // a shown flag other than 0 and 1, a scan line above 31, a stop line
  // without a start line, a row outside 1 to 25 or a column outside 1 to 80.
  // Cursor settings are checked and kept in order (shown, start, stop), and
  // stay set when the position is refused.
  void locate(std::optional<int> row, std::optional<int> column, std::optional<int> shown,
              std::optional<int> start, std::optional<int> stop);
  // The end of the run: row 25 filled with spaces, the cursor shown.
  void showEnd();

  const ScreenCells& cells() const { return cells_; }
  // The byte in a cell, row 1 to 25, column 1 to 80.
  unsigned char cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  ScreenCursor cursor() const { return {cursorRow_, cursorColumn_, cursorVisible_}; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  // The print column counted from 0: cursorColumn - 1.
  int printColumn() const { return cursorColumn_ - 1; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorStartLine() const { return cursorStartLine_; }
  int cursorStopLine() const { return cursorStopLine_; }
  // How many bell bytes were written so far, for whoever rings them.
  std::uint64_t bells() const { return bells_; }

 private:
  static constexpr int kScrollTop = 1;
  static constexpr int kScrollBottom = kScreenRows - 1;

  void writeByte(unsigned char byte);
  void writeGlyph(unsigned char byte);
  void cursorRight();
  void cursorLeft();

  ScreenCells cells_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = false;
  int cursorStartLine_ = 7;
  int cursorStopLine_ = 7;
  std::uint64_t bells_ = 0;
};

}  // namespace kelpod3
