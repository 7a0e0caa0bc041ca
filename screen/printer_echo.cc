/*
 * Copies console text to standard error in a form a terminal can show. toggle decides whether the
 * inline write and lineEnd of the header pass anything on; append and appendLineEnd then add to
 * the stream's buffer, which goes out once a block is full.
 */
#include "screen/printer_echo.h"

#include "screen/control_bytes.h"
#include "screen/cp437.h"

namespace kelpod3 {

using namespace control;

PrinterEcho::PrinterEcho(Host& host, StreamWait& wait)
    : stream_(host, wait, StdStream::Error),
      utf8_(host.terminal.utf8Locale()),
      onScreenTerminal_(host.terminal.errorOnOutputTerminal()) {}

void PrinterEcho::toggle() {
  if (onScreenTerminal_) {
    refused_ = true;
    return;
  }
  on_ = !on_;
  if (!on_) writeOut();
}

void PrinterEcho::append(std::string_view bytes) {
  std::string& out = stream_.bytes();
  for (char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Each byte is taken alone, so a CR LF pair in the text comes out as two line ends.
    if (byte == kCarriageReturn || byte == kLineFeed) {
      out += "\r\n";
    } else if (byte == kBell || byte == kTab || byte == kFormFeed) {
      out += c;
    } else {
      appendGlyph(out, byte, utf8_);
    }
  }
  stream_.writeOutWhenFull(ConsoleStream::kBlockSize);
}

void PrinterEcho::appendLineEnd() {
  stream_.bytes() += "\r\n";
  stream_.writeOutWhenFull(ConsoleStream::kBlockSize);
}

}  // namespace kelpod3
