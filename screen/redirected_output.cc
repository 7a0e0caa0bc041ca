#include "screen/redirected_output.h"

#include <algorithm>

#include "screen/cp437.h"

namespace kelpod3 {

namespace {

// The print column stops counting here; only its relation to the width of 80
// matters.
constexpr int kCountedColumns = 65535;

// The index of the first CR or LF in `bytes`, or npos: a search for LF, then
// one for CR before it; both searches run over many bytes at a time.
std::size_t lineEndIn(std::string_view bytes) {
  const std::size_t lineFeed = bytes.find('\n');
  const std::size_t carriageReturn = bytes.substr(0, lineFeed).find('\r');
  return carriageReturn != std::string_view::npos ? carriageReturn : lineFeed;
}

}  // namespace

RedirectedOutput::RedirectedOutput(Host& host, StreamWait& wait, Form form)
    : host_(host),
      wait_(wait),
      glyphs_(form == Form::Glyphs),
      utf8_(glyphs_ && host.terminal.utf8Locale()),
      writeOutSize_(glyphs_ ? 1 : kBlockSize) {}

void RedirectedOutput::write(std::string_view bytes) {
  for (;;) {
    const std::size_t end = lineEndIn(bytes);
    const std::string_view run = bytes.substr(0, end);
    append(run);
    advanceColumn(run.size());
    if (end == std::string_view::npos) break;
    lineEnd();
    bytes.remove_prefix(end + 1);
  }
  if (buffer_.size() >= writeOutSize_) writeOut();
}

void RedirectedOutput::append(std::string_view run) {
  if (!glyphs_) {
    buffer_ += run;
    return;
  }
  for (char c : run) appendGlyph(buffer_, static_cast<unsigned char>(c), utf8_);
}

void RedirectedOutput::lineEnd() {
  buffer_ += "\r\n";
  column_ = 0;
  if (buffer_.size() >= writeOutSize_) writeOut();
}

void RedirectedOutput::writeOut() {
  if (buffer_.empty()) return;
  const HostResult<std::size_t> written =
      host_.terminal.writeOutput(buffer_.data(), buffer_.size(), wait_);
  if (written.status == HostStatus::Interrupted) {
    buffer_.erase(0, written.value);
    return;
  }
  if (!written.ok() && written.status != HostStatus::BrokenPipe) {
    noteLoss(written.status, buffer_.size() - written.value);
  }
  buffer_.clear();
}

void RedirectedOutput::noteLoss(HostStatus status, std::size_t bytes) {
  if (loss_.bytes == 0) loss_.status = status;
  loss_.bytes += bytes;
}

void RedirectedOutput::advanceColumn(std::size_t bytes) {
  column_ = static_cast<int>(
      std::min<std::size_t>(static_cast<std::size_t>(column_) + bytes, kCountedColumns));
}

}  // namespace kelpod3
