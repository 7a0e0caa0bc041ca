/*
 * Text is translated before it is buffered, so the block size counts translated bytes and writeOut
 * sends the buffer as it stands. While the echo is off nothing is added, and switching it off
 * tries to send what was kept.
 */
#include "screen/printer_echo.h"

#include "screen/control_bytes.h"
#include "screen/cp437.h"

namespace kelpod3 {

using namespace control;

PrinterEcho::PrinterEcho(Host& host, StreamWait& wait)
    : host_(host),
      wait_(wait),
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

// What standard error does not take is lost: there is nowhere to tell it.
void PrinterEcho::writeOut() {
  if (buffer_.empty()) return;
  const HostResult<std::size_t> written =
      host_.terminal.writeErrorOutput(buffer_.data(), buffer_.size(), wait_);
  // A write cut short by a signal has sent only the first `written.value` bytes. They are dropped,
  // so that the next writeOut goes on after them and sends nothing twice.
  if (written.status == HostStatus::Interrupted) {
    buffer_.erase(0, written.value);
    return;
  }
  buffer_.clear();
}

void PrinterEcho::append(std::string_view bytes) {
  for (char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == kCarriageReturn || byte == kLineFeed) {
      buffer_ += "\r\n";
    } else if (byte == kBell || byte == kTab || byte == kFormFeed) {
      buffer_ += c;
    } else {
      appendGlyph(buffer_, byte, utf8_);
    }
  }
  if (buffer_.size() >= kBlockSize) writeOut();
}

void PrinterEcho::appendLineEnd() {
  buffer_ += "\r\n";
  if (buffer_.size() >= kBlockSize) writeOut();
}

}  // namespace kelpod3
