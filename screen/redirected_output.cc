#include "screen/redirected_output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "screen/cp437.h"

namespace kelpod3 {

namespace {

// The print column stops counting here; only its relation to the width of 80
// matters.
constexpr int kCountedColumns = 65535;

// Whether `bytes` holds a byte below 14, as CR and LF are; eight bytes at a
// time, with the last eight read again when the size is no multiple of 8.
// Most console text holds none: it is then searched no further.
bool holdsByteBelow14(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  const auto below14 = [&](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return ((word - kOnes * 14) & ~word & (kOnes * 0x80)) != 0;
  };
  if (bytes.size() < sizeof(std::uint64_t)) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 14; });
  }
  for (std::size_t at = 0; at + sizeof(std::uint64_t) <= bytes.size();
       at += sizeof(std::uint64_t)) {
    if (below14(at)) return true;
  }
  return below14(bytes.size() - sizeof(std::uint64_t));
}

// The index of the first CR or LF in `bytes`, or npos: a search for LF, then
// one for CR before it; both searches run over many bytes at a time.
std::size_t lineEndIn(std::string_view bytes) {
  if (!holdsByteBelow14(bytes)) return std::string_view::npos;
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
