/*
 * Turns the collected notes into lines on standard error. writeTo passes each note through
 * escapeControlBytes before it adds the line end, so that line end is the only raw one in the
 * line.
 */
#include "run/notes.h"

namespace kelpod3 {

bool isControlByte(unsigned char byte) {
  return byte < 32 || (byte >= 127 && byte < 160);
}

std::string escapeControlBytes(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, 0x9b is negative and its shift would index before kHexDigits; as an
    // unsigned byte it gives digits 9 and 11, "\x9b".
    const auto byte = static_cast<unsigned char>(c);
    if (!isControlByte(byte)) {
      escaped += c;
      continue;
    }
    escaped += "\\x";
    escaped += kHexDigits[byte >> 4];
    escaped += kHexDigits[byte & 15];
  }
  return escaped;
}

void Notes::writeTo(Host& host, StreamWait& wait) const {
  const auto write = [&](const std::string& note) {
    const std::string line = "kelpod3: " + escapeControlBytes(note) + "\n";
    host.terminal.writeErrorOutput(line.data(), line.size(), wait);
  };
  for (const std::string& note : lines_) write(note);
  if (!terminalNote_.empty() && host.terminal.isTerminal(StdStream::Error)) write(terminalNote_);
}

}  // namespace kelpod3
