// DrawingBytes: the bytes of one drawing on a terminal that takes the ANSI
// cursor sequences, gathered to be sent in one write: the glyphs of cells
// (code page 437, UTF-8 under a UTF-8 locale, else the ASCII look-alikes of
// cp437.h), cursor moves, and the few sequences a drawing uses: clear, line
// wrap off and on, cursor shown or hidden, attributes reset, bell. Nothing
// else ever reaches the terminal. It keeps where the terminal's cursor stands
// and whether it is shown, so that a move or a show that changes nothing
// sends nothing.
#pragma once

#include <cstddef>
#include <string>

namespace kelpod3 {

class DrawingBytes {
 public:
  explicit DrawingBytes(bool utf8) : utf8_(utf8) {}

  // From wherever the cursor stands, as many line ends as the terminal has
  // rows scroll every row of text above the cursor into the scrollback, and no
  // blank row beneath it.
  void scrollAway(int rows);
  // Attributes reset, cursor hidden, the whole terminal cleared, the cursor
  // at row 1, column 1.
  void clearScreen();
  // Line wrap is off while a drawing draws, so that its last cell never
  // scrolls the terminal, and on again after it.
  void wrapOff();
  void wrapOn();
  // The glyph of `byte` in the terminal's cell at `row`, `column` (from 1);
  // `lastColumn`: the cell is in the terminal's last column.
  void glyph(int row, int column, unsigned char byte, bool lastColumn);
  void moveTo(int row, int column);
  // Below the terminal's last row a line end scrolls it up by one.
  void lineEnd();
  void showCursor(bool shown);
  void bell();
  // Attributes reset, line wrap on, the cursor shown: the terminal's output
  // state as it was before the run.
  void endScreen();

  const std::string& bytes() const { return out_; }
  std::size_t size() const { return out_.size(); }
  void clear() { out_.clear(); }

 private:
  const bool utf8_;
  std::string out_;
  // Where the terminal's cursor stands; row 0 when that is not known.
  int row_ = 0;
  int column_ = 0;
  bool cursorShown_ = false;
};

}  // namespace kelpod3
