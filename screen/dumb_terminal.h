// DumbTerminal: the console on a terminal that cannot move its cursor
// (TERM=dumb, as an editor's shell buffer). It draws no cells: the console's
// text reaches the terminal as the stream the console writes while it prints
// (RedirectedOutput in glyph form: the redirected layout, each byte but CR and
// LF as its glyph, every piece written at once). So a change of the screen (a
// clear, a locate), the bell, the pause and a redraw show nothing here; at the
// end the stream's last line is ended, so that the shell's prompt starts on a
// line of its own.
#pragma once

#include "screen/redirected_output.h"
#include "screen/terminal_backend.h"

namespace kelpod3 {

class DumbTerminal : public TerminalBackend {
 public:
  // `stream`: the console text as the console writes it to the terminal.
  explicit DumbTerminal(RedirectedOutput& stream) : stream_(stream) {}

  void changed(const ScreenCells&, ScreenCursor) override {}
  void drawIfQuiet(const ScreenCells&, ScreenCursor) override {}
  void flush(const ScreenCells&, ScreenCursor) override { stream_.writeOut(); }
  void ringBell() override {}
  void setPaused(const ScreenCells&, ScreenCursor, bool) override {}
  void restore(const ScreenCells& cells, ScreenCursor cursor) override;
  void redrawAll() override {}

 private:
  RedirectedOutput& stream_;
};

}  // namespace kelpod3
