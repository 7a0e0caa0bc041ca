// The printer echo: while it is on, console text goes to standard error as
// well, each CR, LF and line end as CR LF, bytes 7, 9 and 12 as they are and
// every other byte as its code page 437 glyph, so that no byte of the text can
// drive a terminal there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/host.h"
#include "screen/console_stream.h"

namespace kelpod3 {

// It starts off, and it stays off when standard error is the terminal that
// shows the screen, where it would wreck the screen: toggle then only notes
// that it was refused. The echo is kept and written to standard error
// (ConsoleStream) in blocks of at least 8 KiB, when it is switched off, and by
// writeOut.
class PrinterEcho {
 public:
  // Standard error waits as `wait` says.
  PrinterEcho(Host& host, StreamWait& wait);

  void toggle();
  bool on() const { return on_; }
  bool refused() const { return refused_; }
  // Inline: the console echoes every piece of text, and mostly the echo is off.
  void write(std::string_view bytes) {
    if (on_) append(bytes);
  }
  void lineEnd() {
    if (on_) appendLineEnd();
  }
  void writeOut() { stream_.writeOut(); }

 private:
  void append(std::string_view bytes);
  void appendLineEnd();

  ConsoleStream stream_;
  const bool utf8_;
  const bool onScreenTerminal_;  // standard error is the screen's terminal
  bool on_ = false;
  bool refused_ = false;
};

}  // namespace kelpod3
