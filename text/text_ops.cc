/*
 * Checks the 16-bit arguments first and cuts or copies bytes only afterwards, so a refused call
 * makes no result. Positions count from 1 for callers and from 0 in the byte views, hence the
 * shifts by one. The cutting functions share their work: a midPart from position 1 is a leftPart,
 * and the form without a count calls the one with it.
 */
#include "text/text_ops.h"

#include <string>
#include <string_view>

#include "errors/run_error.h"

namespace kelpod3 {

namespace {

// Equals the longest length a text can have, so as a count it cuts nothing off.
constexpr std::int16_t kWholeRest = 32767;

}  // namespace

Text charOf(std::int16_t code) {
  if (code < 0 || code > 255) raiseError(Error::IllegalFunctionCall);
  const char byte = static_cast<char>(code);
  return Text(std::string_view(&byte, 1));
}

Text repeatChar(std::int16_t count, std::int16_t code) {
  if (count == 0) return Text();
  if (count < 0) raiseError(Error::IllegalFunctionCall);
  // The mask keeps the low byte: 321 gives 65, and -51 gives 205.
  return Text(std::string(static_cast<std::size_t>(count), static_cast<char>(code & 0xFF)));
}

Text leftPart(const Text& text, std::int16_t count) {
  if (count < 0) raiseError(Error::IllegalFunctionCall);
  if (count == 0) return Text();
  if (count >= text.length()) return text;
  return Text(text.bytes().substr(0, static_cast<std::size_t>(count)));
}

Text midPart(const Text& text, std::int16_t start) {
  return midPart(text, start, kWholeRest);
}

Text midPart(const Text& text, std::int16_t start, std::int16_t count) {
  if (count < 0) raiseError(Error::IllegalFunctionCall);
  if (start < 1) raiseError(Error::IllegalFunctionCall);
  if (start == 1) return leftPart(text, count);
  // For 20 bytes and start 10 the rest is 20 - 9 = 11.
  const int rest = text.length() - (start - 1);
  if (rest <= 0) return Text();
  return Text(text.bytes().substr(static_cast<std::size_t>(start - 1),
                                  static_cast<std::size_t>(count < rest ? count : rest)));
}

std::int16_t findText(std::int16_t start, const Text& text, const Text& pattern) {
  if (start < 1) raiseError(Error::IllegalFunctionCall);
  if (text.empty()) return 0;
  // Without this case, find would accept the position just past the end and report 4 for start 4
  // in "abc".
  if (pattern.empty()) return start <= text.length() ? start : std::int16_t{0};
  const std::size_t found = text.bytes().find(pattern.bytes(), static_cast<std::size_t>(start - 1));
  if (found == std::string_view::npos) return 0;
  return static_cast<std::int16_t>(found + 1);
}

std::int16_t textLength(const Text& text) {
  return text.length();
}

Text join(const Text& left, const Text& right) {
  // The sum is an int, so 16384 + 16384 is seen as 32768 and does not wrap.
  if (left.length() + right.length() > Text::kMaxLength) raiseError(Error::IllegalFunctionCall);
  return Text(left.bytes(), right.bytes());
}

Text operator+(const Text& left, const Text& right) {
  return join(left, right);
}

}  // namespace kelpod3
