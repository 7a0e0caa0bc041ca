// TerminalBackend: one way of showing the console's screen on the terminal
// that is standard output. ScreenDrawing decides when it is called: under its
// lock, with the screen (cells and cursor) as it is then. Two stand behind it:
// AnsiTerminal draws the cells with cursor moves, each as its code page 437
// glyph; DumbTerminal, for a terminal that cannot move its cursor (TERM=dumb),
// draws no cells, as the console's text reaches that terminal as a stream.
#pragma once

#include "screen/screen_model.h"

namespace kelpod3 {

class TerminalBackend {
 public:
  virtual ~TerminalBackend() = default;

  // The screen changed: drawn now or left for a later drawing, at the
  // backend's pace.
  virtual void changed(const ScreenCells& cells, ScreenCursor cursor) = 0;
  // Draws a change left for later once the screen has gone quiet (the program
  // waits, so that nothing else would draw it).
  virtual void drawIfQuiet(const ScreenCells& cells, ScreenCursor cursor) = 0;
  // Shows now everything the screen changed since the last drawing, or all of
  // it when the terminal's size changed.
  virtual void flush(const ScreenCells& cells, ScreenCursor cursor) = 0;
  // A bell byte was written: the bell rings with the next drawing.
  virtual void ringBell() = 0;
  // The run is paused (or goes on): the terminal shows it at once, without a
  // change to the screen's cells.
  virtual void setPaused(const ScreenCells& cells, ScreenCursor cursor, bool paused) = 0;
  // The end of the run or a stop of the process: the screen shown for the
  // last time, the cursor below its text, the terminal's output state as it
  // was before the run.
  virtual void restore(const ScreenCells& cells, ScreenCursor cursor) = 0;
  // The terminal was used by others (a stop and continue of the process):
  // the next drawing shows the whole screen anew.
  virtual void redrawAll() = 0;
};

}  // namespace kelpod3
