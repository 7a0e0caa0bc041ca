#include "files/text_reader.h"

#include <algorithm>
#include <cstring>

#include "errors/run_error.h"
#include "text/byte_scan.h"

namespace kelpod3 {

namespace {

constexpr int kNoByte = ByteSource::kNoByte;
constexpr int kTab = 9;
constexpr int kLineFeed = 10;
constexpr int kReturn = 13;
constexpr int kSpace = 32;
constexpr int kQuote = 34;
constexpr int kComma = 44;
constexpr auto kMaxLength = static_cast<std::size_t>(Text::kMaxLength);

// The bytes with a rule of their own in every value: 0 is dropped, 26 may
// end the data.
constexpr std::string_view kRuledBytes("\0\x1a", 2);

// The length of the run at the start of `bytes` that holds none of `stops`.
std::size_t runBefore(std::string_view bytes, std::string_view stops) {
  if (bytes.empty()) return 0;  // an empty view may point nowhere
  std::size_t length = bytes.size();
  for (const char stop : stops) {
    if (const void* found = std::memchr(bytes.data(), stop, length)) {
      length = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    }
  }
  return length;
}

// The run at the start of `bytes` that holds none of `stops`.
std::string_view runBeforeView(std::string_view bytes, std::string_view stops) {
  return bytes.substr(0, runBefore(bytes, stops));
}

int skipSpaces(ByteSource& source) {
  int byte = source.next();
  while (byte == kSpace) byte = source.next();
  return byte;
}

// After a CR that ends a value: an LF directly after it goes with it.
void consumeLineFeed(ByteSource& source) {
  source.passLineEnd();
  const int byte = source.next();
  if (byte != kLineFeed && byte != kNoByte) source.putBack();
}

}  // namespace

bool TextReader::atEnd(ByteSource& source) {
  if (source.next() == kNoByte) return true;
  source.putBack();
  return false;
}

bool TextReader::atEndOfItems(ByteSource& source) {
  if (skipSpaces(source) == kNoByte) return true;
  source.putBack();
  return false;
}

Text TextReader::readItem(ByteSource& source) {
  const int first = skipSpaces(source);
  if (first == kNoByte) raiseError(Error::InputPastEndOfFile);
  value_.clear();
  if (first == kQuote) {
    readQuoted(source);
    return Text(value_);
  }
  readBare(source, first);
  return Text(bareValue());
}

Text TextReader::readLine(ByteSource& source) {
  Text line;
  readLine(source, line);
  return line;
}

void TextReader::readLine(ByteSource& source, Text& line) {
  // The common line lies whole among the waiting bytes, with its CR LF and
  // no LF or ruled byte before them: it is passed, then taken from them
  // without a copy (the bytes stay until the next refill).
  const std::string_view waiting = source.waiting();
  const std::string_view beforeReturn = runBeforeView(waiting.substr(0, kMaxLength - 1), "\r");
  // Most lines hold no control byte: no LF and no ruled byte to look for.
  const std::size_t length = holdsByteBelow(beforeReturn, ByteSource::kEndOfData + 1)
                                 ? runBefore(runBeforeView(beforeReturn, "\n"), kRuledBytes)
                                 : beforeReturn.size();
  if (length + 1 < waiting.size() && waiting[length] == kReturn &&
      waiting[length + 1] == kLineFeed) {
    source.skip(length + 2);
    source.passLineEnd();
    line.assign(waiting.substr(0, length));
    return;
  }
  value_.clear();
  collectLine(source);
  line.assign(value_);
}

inline void TextReader::collect(int byte) {
  value_.push_back(static_cast<char>(byte));
  if (value_.size() >= kMaxLength) raiseError(Error::IllegalFunctionCall);
}

// Collects, as `collect` would one by one, the waiting bytes up to the
// first of `ends` or of the ruled bytes, but no more than a value can hold;
// false when there was none to take.
inline bool TextReader::collectRun(ByteSource& source, std::string_view ends) {
  std::string_view bytes = source.waiting();
  bytes = bytes.substr(0, std::min(kMaxLength - value_.size(), bytes.size()));
  bytes = bytes.substr(0, runBefore(bytes.substr(0, runBefore(bytes, ends)), kRuledBytes));
  if (bytes.empty()) return false;
  value_.append(bytes);
  source.skip(bytes.size());
  if (value_.size() >= kMaxLength) raiseError(Error::IllegalFunctionCall);
  return true;
}

// The line ends inside the quotes are taken one by one, so that the source
// passes them.
void TextReader::readQuoted(ByteSource& source) {
  int previous = kNoByte;
  for (int byte = source.next(); byte != kQuote; byte = source.next()) {
    if (byte == kNoByte) return;
    if (byte == kReturn) {
      source.passLineEnd();
    } else if (byte == kLineFeed && previous != kReturn) {
      source.passLineFeedWithoutReturn();
    }
    if (byte != 0) collect(byte);
    previous = collectRun(source, "\"\r\n") ? kNoByte : byte;
  }
  const int after = skipSpaces(source);
  if (after == kReturn) {
    consumeLineFeed(source);
  } else if (after != kComma && after != kNoByte) {
    source.putBack();
  }
}

inline void TextReader::readBare(ByteSource& source, int first) {
  int byte = first;
  for (;;) {
    if (byte == kNoByte || byte == kComma) return;
    if (byte == kReturn) {
      consumeLineFeed(source);
      return;
    }
    if (byte == kLineFeed) {
      // The line feeds and one CR directly after them are dropped; the byte
      // behind them goes on as any other.
      do {
        source.passLineFeedWithoutReturn();
        byte = source.next();
      } while (byte == kLineFeed);
      if (byte == kReturn) byte = source.next();
      continue;
    }
    if (byte != 0) collect(byte);
    collectRun(source, "\r,\n");
    byte = source.next();
  }
}

// The value of a bare item: without leading spaces and tabs and trailing
// spaces; or, when the bytes begin with a double quote once leading tabs are
// gone, what follows that quote up to the next one.
std::string_view TextReader::bareValue() const {
  const std::string_view bytes = value_;
  const std::size_t afterTabs = bytes.find_first_not_of(static_cast<char>(kTab));
  if (afterTabs != std::string_view::npos && bytes[afterTabs] == kQuote) {
    const std::string_view quoted = bytes.substr(afterTabs + 1);
    return quoted.substr(0, quoted.find(static_cast<char>(kQuote)));
  }
  const std::size_t start = bytes.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return bytes.substr(start, bytes.find_last_not_of(static_cast<char>(kSpace)) - start + 1);
}

inline void TextReader::collectLine(ByteSource& source) {
  int byte = source.next();
  if (byte == kNoByte) raiseError(Error::InputPastEndOfFile);
  bool afterLineFeed = false;
  for (; byte != kNoByte; byte = source.next()) {
    if (byte == kReturn && !afterLineFeed) {
      consumeLineFeed(source);
      return;
    }
    afterLineFeed = byte == kLineFeed;
    if (afterLineFeed) source.passLineFeedWithoutReturn();
    if (byte != 0) collect(byte);
    if (collectRun(source, "\r\n")) afterLineFeed = false;
  }
}

}  // namespace kelpod3
