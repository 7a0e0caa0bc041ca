// AnsiTerminal: the console's 80 by 25 cells drawn on a terminal that takes
// the ANSI cursor sequences (DrawingBytes), each cell as the code page 437
// glyph of its byte, so that no byte the program prints ever reaches the
// terminal as a control sequence.
#pragma once

#include <string_view>

#include "host/host.h"
#include "screen/console_stream.h"
#include "screen/draw_pace.h"
#include "screen/drawing_bytes.h"
#include "screen/shown_cells.h"
#include "screen/terminal_backend.h"
#include "screen/terminal_layout.h"

namespace kelpod3 {

// The first drawing first scrolls what the terminal showed into its
// scrollback, then clears it and hides its cursor; later drawings send only
// the cells that changed (ShownCells), in one write each, with line wrap off
// while they draw and on again after, so that a stop of the process between
// drawings leaves the wrap as it was. The cells stand on the terminal as
// TerminalLayout places them; a change of size redraws everything. Changes
// are drawn at the pace of DrawPace. Cells are drawn in the terminal's own
// colours; the cursor's shape is not drawn. A drawing goes out through a
// ConsoleStream, by the console's write policy (console.h): the rest of one
// that a signal cut short goes out before the next; after one whose bytes
// were lost, what the terminal shows is not known, and the next drawing
// clears it and draws every cell again.
class AnsiTerminal : public TerminalBackend {
 public:
  static constexpr std::string_view kPauseMark = "-- Paused: press any key to go on --";

  // The terminal's output waits as `wait` says.
  AnsiTerminal(Host& host, StreamWait& wait);

  void changed(const ScreenCells& cells, ScreenCursor cursor) override;
  void drawIfQuiet(const ScreenCells& cells, ScreenCursor cursor) override;
  void flush(const ScreenCells& cells, ScreenCursor cursor) override;
  void ringBell() override;
  // While the run is paused every drawing ends with kPauseMark drawn over the
  // terminal's last row of cells; once it goes on, the next drawing puts the
  // cells of the model back there.
  void setPaused(const ScreenCells& cells, ScreenCursor cursor, bool paused) override;
  // When anything was drawn: draws the screen, leaves the cursor at column 1
  // of the first row below every row that shows a character (so that the
  // shell's prompt starts on a line of its own), shows it and resets the
  // attributes.
  void restore(const ScreenCells& cells, ScreenCursor cursor) override;
  // The next drawing clears the terminal and draws every cell anew.
  void redrawAll() override;

 private:
  void draw(const ScreenCells& cells, ScreenCursor cursor);
  void compose(const ScreenCells& cells, ScreenCursor cursor);
  void startScreen(TerminalSize size);
  void drawCells(const ScreenCells& cells);
  void drawPauseMark();
  void drawCell(int row, int column, unsigned char byte);
  void placeCursor(ScreenCursor cursor);
  void leaveBelowText();
  void send();

  Host& host_;
  ConsoleStream stream_;      // standard output
  bool started_ = false;      // the terminal shows the screen
  bool everStarted_ = false;  // the terminal's old text went into its scrollback
  bool paused_ = false;
  bool bellPending_ = false;
  DrawPace pace_;
  TerminalLayout layout_;
  ShownCells shown_;  // by terminal row and column
  DrawingBytes out_;
};

}  // namespace kelpod3
