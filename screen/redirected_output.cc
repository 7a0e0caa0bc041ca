#include "screen/redirected_output.h"

#include <algorithm>

#include "screen/cp437.h"
#include "text/byte_scan.h"

namespace kelpod3 {

namespace {

// The print column stops counting here; only its relation to the width of 80
// matters.
constexpr int kCountedColumns = 65535;

// The index of the first CR or LF in `bytes`, or npos: a search for LF, then
// one for CR before it; both searches run over many bytes at a time.
std::size_t lineEndIn(std::string_view bytes) {
  if (!holdsByteBelow(bytes, '\r' + 1)) return std::string_view::npos;  // most text
  const std::size_t lineFeed = bytes.find('\n');
  const std::size_t carriageReturn = bytes.substr(0, lineFeed).find('\r');
  return carriageReturn != std::string_view::npos ? carriageReturn : lineFeed;
}

}  // namespace

RedirectedOutput::RedirectedOutput(Host& host, StreamWait& wait, Form form)
    : stream_(host, wait, StdStream::Output),
      glyphs_(form == Form::Glyphs),
      utf8_(glyphs_ && host.terminal.utf8Locale()),
      writeOutSize_(glyphs_ ? 1 : ConsoleStream::kBlockSize) {}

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
  stream_.writeOutWhenFull(writeOutSize_);
}

void RedirectedOutput::append(std::string_view run) {
  std::string& bytes = stream_.bytes();
  if (!glyphs_) {
    bytes += run;
    return;
  }
  for (char c : run) appendGlyph(bytes, static_cast<unsigned char>(c), utf8_);
}

void RedirectedOutput::lineEnd() {
  stream_.bytes() += "\r\n";
  column_ = 0;
  stream_.writeOutWhenFull(writeOutSize_);
}

void RedirectedOutput::advanceColumn(std::size_t bytes) {
  column_ = static_cast<int>(
      std::min<std::size_t>(static_cast<std::size_t>(column_) + bytes, kCountedColumns));
}

}  // namespace kelpod3
