// Draws the console's 80 by 25 cells on the terminal that is standard output,
// each cell as the code page 437 glyph of its byte, so that no byte the program
// prints ever reaches the terminal as a control sequence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"
#include "screen/screen_model.h"

namespace kelpod3 {

// The first drawing first scrolls what the terminal showed into its
// scrollback, then clears it and hides its cursor; later drawings send only
// the cells that changed, in one write each, with line wrap off while they
// draw (so that the last cell never scrolls) and on again after, so that a
// stop of the process between drawings leaves the wrap as it was. Glyphs are UTF-8 under a UTF-8
// locale, else the ASCII look-alikes of cp437.h. A terminal larger than 80 by 25 shows the cells at
// its top left. A narrower one shows the left columns that fit; a lower one shows as many rows as
// fit, from row 1 while the print position lies among them, else the rows that end with the print
// position's row, so that the line being written (a report, the closing prompt) is always in sight.
// A change of size redraws everything. Cells are drawn in the terminal's own colours; the cursor's
// shape is not drawn.
class TerminalView {
 public:
  // Drawing keeps to at most one drawing per interval while the screen
  // changes; flush and restore draw at once.
  static constexpr std::int64_t kDrawIntervalMicros = 30'000;

  // The terminal's output waits as `wait` says.
  TerminalView(Host& host, StreamWait& wait);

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

  // While the run is paused every drawing ends with the pause mark drawn
  // over the terminal's last row of cells; once it goes on, the next
  // drawing puts the cells of the model back there.
  void setPaused(const ScreenCells& cells, ScreenCursor cursor, bool paused);
  static constexpr std::string_view kPauseMark = "-- Paused: press any key to go on --";

  // The end of the run or a stop of the process, when anything was drawn:
  // draws the screen, leaves the cursor at column 1 of the first row below
  // every row that shows a character (so that the shell's prompt starts on a
  // line of its own), shows it and resets the attributes.
  void restore(const ScreenCells& cells, ScreenCursor cursor);
  // The terminal was used by others (a stop and continue of the process):
  // the next drawing clears it and draws every cell anew.
  void redrawAll();

 private:
  void draw(const ScreenCells& cells, ScreenCursor cursor);
  void compose(const ScreenCells& cells, ScreenCursor cursor);
  void startScreen(TerminalSize size);
  void drawPauseMark();
  void leaveBelowText();
  int lastRowWithText() const;
  void followPrintPosition(int row);
  void drawCells(const ScreenCells& cells);
  void drawCell(int row, int column, unsigned char byte);
  void placeCursor(ScreenCursor cursor);
  void moveTo(int row, int column);
  void send();
  int visibleRows() const;
  int visibleColumns() const;

  Host& host_;
  StreamWait& wait_;
  const bool utf8_;
  bool started_ = false;      // the terminal shows the screen
  bool everStarted_ = false;  // the terminal's old text went into its scrollback
  bool pending_ = false;
  bool paused_ = false;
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
