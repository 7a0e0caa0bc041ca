// Draws the console's 80 by 25 cells on the terminal that is standard output,
// each cell as the code page 437 glyph of its byte, so that no byte the program
// prints ever reaches the terminal as a control sequence.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"
#include "screen/screen_model.h"

namespace kelpod3 {

// The first drawing clears the terminal, switches its line wrap off and hides
// its cursor; later drawings send only the cells that changed, in one write
// each. Glyphs are UTF-8 under a UTF-8 locale, else the ASCII look-alikes of
// cp437.h. A terminal larger than 80 by 25 shows the cells at its top left. A
// narrower one shows the left columns that fit; a lower one shows as many
// rows as fit, from row 1 while the print position lies among them, else the
// rows that end with the print position's row, so that the line being written
// (a report, the closing prompt) is always in sight. A change of size redraws
// everything. Cells are drawn in the terminal's own colours; the cursor's
// shape is not drawn.
class TerminalView {
 public:
  // Drawing keeps to at most one drawing per interval while the screen
  // changes; flush and restore draw at once.
  static constexpr std::int64_t kDrawIntervalMicros = 30'000;

  explicit TerminalView(Host& host);

  // The screen changed: draws it when the last drawing is at least the
  // interval old, else leaves it for a later drawing.
  void changed(const ScreenCells& cells, ScreenCursor cursor);
  // Draws a change left for later once the screen has gone a whole interval
  // without another change (the program waits, so nothing else draws it).
  void drawIfQuiet(const ScreenCells& cells, ScreenCursor cursor);
  // Draws a screen that changed since the last drawing, or the whole screen
  // when the terminal's size changed, now.
  void flush(const ScreenCells& cells, ScreenCursor cursor);
  // The bell rings with the next drawing.
  void ringBell();

  // The end of the run, when anything was drawn: draws the screen, leaves
  // the cursor at the print position (or at the start of the next line when
  // the print position is within a line, so that what follows the program
  // starts on a line of its own), shows it, switches line wrap back on and
  // resets the attributes.
  void restore(const ScreenCells& cells, ScreenCursor cursor);

 private:
  void draw(const ScreenCells& cells, ScreenCursor cursor);
  void compose(const ScreenCells& cells, ScreenCursor cursor);
  void startScreen(TerminalSize size);
  void followPrintPosition(int row);
  void drawCells(const ScreenCells& cells);
  void placeCursor(ScreenCursor cursor);
  void moveTo(int row, int column);
  void send();
  int visibleRows() const;
  int visibleColumns() const;

  Host& host_;
  const bool utf8_;
  bool started_ = false;
  bool pending_ = false;
  bool bellPending_ = false;
  std::int64_t lastDrawMicros_ = 0;
  std::int64_t lastChangeMicros_ = 0;
  TerminalSize size_;
  ScreenCells shown_{};  // what the terminal shows now, by terminal row
  int firstRow_ = 1;     // the row of the cells on the terminal's first row
  // Where the terminal's cursor stands; row 0 when that is not known.
  int terminalRow_ = 0;
  int terminalColumn_ = 0;
  bool cursorShown_ = false;
  std::string out_;  // the bytes of one drawing, sent in one write
};

}  // namespace kelpod3
