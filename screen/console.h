// The console: the screen of ScreenModel, drawn on the terminal when standard
// output is one (ScreenDrawing, through AnsiTerminal), its text as a stream on
// standard output when it is not (`redirected`, RedirectedOutput: raw bytes)
// or when the terminal cannot move its cursor (TERM=dumb: the same stream as
// glyphs, shown through DumbTerminal), and echoed to standard error while the
// printer echo is on (PrinterEcho).
//
// A console write that fails never ends or changes the run: it is never a
// RunError, and the run's outputs and status stay what the run made them, as
// the console is only what the user watches. What becomes of the bytes is
// decided in one place (ConsoleStream::writeOut), for standard output,
// standard error and the drawing alike:
// - cut short by a pending signal (the run is about to end): the bytes not
//   written are kept and go out first with the next write-out, at the latest
//   at restore;
// - a pipe whose reader has gone (`| head`): the rest is given up without a
//   word, as the reader wanted no more;
// - any other failure (a full device, an I/O error, a stream that took
//   nothing before the closing's limit): the rest is lost and counted, and
//   for console text on standard output the notes after the run say how many
//   bytes (outputLoss); for the echo nothing can tell it, as standard error
//   is what failed.
// A drawing whose bytes were given up or lost has not shown its cells: the
// terminal's screen counts as unknown, and the next drawing clears it and
// draws every cell again (AnsiTerminal).
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "host/host.h"
#include "screen/printer_echo.h"
#include "screen/redirected_output.h"
#include "screen/screen_drawing.h"
#include "screen/screen_model.h"
#include "screen/terminal_backend.h"

namespace kelpod3 {

// Console text changes the screen, or when redirected goes to standard output
// instead; clearScreen and locate change the screen either way. Output is
// buffered: flush makes everything so far visible, restore ends the run.
class Console {
 public:
  // Standard output and standard error wait as `wait` says.
  Console(Host& host, StreamWait& wait);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // One byte or a piece of console text, and a line end, each echoed first:
  // to the screen (ScreenModel) or, redirected, to RedirectedOutput.
  void writeByte(unsigned char byte);
  void writeBytes(std::string_view bytes);
  void lineEnd();
  // The print column counted from 0, of the screen or of the redirected text.
  int printColumn() const;

  void clearScreen();
  // ScreenModel::locate: error 5 for an argument it refuses.
  void locate(std::optional<int> row, std::optional<int> column, std::optional<int> shown,
              std::optional<int> start, std::optional<int> stop);

  // Ctrl+P: the echo of every byte written to the console (wraps of full rows
  // are not echoed).
  void togglePrinterEcho() { echo_.toggle(); }
  bool printerEcho() const { return echo_.on(); }
  // Whether Ctrl+P was refused: standard error is the terminal of the screen.
  bool printerEchoRefused() const { return echo_.refused(); }

  // While the run is paused the drawn screen shows it (AnsiTerminal), and
  // draws the cells the mark covered again when it goes on.
  void showPaused(bool paused);
  // The closing prompt awaits a key: the cursor is shown at the print
  // position.
  void showCursor();

  // Starts the drawing thread where the screen is drawn (ScreenDrawing::start);
  // true when console text goes out as a stream, which needs no thread.
  bool startDrawing();

  // Makes everything so far visible: buffered output written, the screen drawn.
  void flush();
  // The end of the run: row 25 filled with spaces, the cursor shown at the
  // print position, the terminal's output state put back, everything written.
  void restore();

  // Console text goes out as a stream (redirected, or a terminal that cannot
  // move its cursor), not onto the screen.
  bool redirected() const { return streamed_; }
  // Console text that a redirected standard output did not take.
  const RedirectedOutput::Loss& outputLoss() const { return output_.loss(); }

  int cursorRow() const { return screen_.cursorRow(); }
  int cursorColumn() const { return screen_.cursorColumn(); }
  bool cursorVisible() const { return screen_.cursorVisible(); }
  int cursorStartLine() const { return screen_.cursorStartLine(); }
  int cursorStopLine() const { return screen_.cursorStopLine(); }
  // The byte in a cell, row 1 to 25, column 1 to 80.
  unsigned char cell(int row, int column) const { return screen_.cell(row, column); }

 private:
  template <typename Apply>
  void changeScreen(Apply&& apply);

  // A terminal that cannot move its cursor (TERM=dumb) shows the stream.
  static bool cursorFixed(Host& host);
  std::unique_ptr<TerminalBackend> newBackend(Host& host, StreamWait& wait);

  const bool terminal_;  // standard output is a terminal
  const bool streamed_;  // console text goes out as a stream
  ScreenModel screen_;
  RedirectedOutput output_;
  PrinterEcho echo_;
  // Only on a terminal: standard output is redirected when there is none.
  // Last, as they read the screen and the stream.
  std::unique_ptr<TerminalBackend> backend_;
  std::optional<ScreenDrawing> drawing_;
};

}  // namespace kelpod3
