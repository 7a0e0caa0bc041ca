// The operations that make new texts from texts and character codes: cutting,
// searching, measuring and joining. None changes its operands; each returns a
// new Text or raises error 5 for a refused argument (14 when the store is full).
#pragma once

#include <cstdint>

#include "text/text.h"

namespace kelpod3 {

// One character whose byte is `code`; error 5 outside 0 to 255.
Text charOf(std::int16_t code);

// `count` copies of the byte `code` modulo 256; error 5 for a negative count.
Text repeatChar(std::int16_t count, std::int16_t code);

// The first `count` characters (all of them when count reaches the length);
// error 5 for a negative count.
Text leftPart(const Text& text, std::int16_t count);

// The characters from position `start` on, at most `count` of them, or all
// the rest when no count is given; empty when start lies past the end. Error 5
// for a start below 1 or a negative count.
Text midPart(const Text& text, std::int16_t start);
Text midPart(const Text& text, std::int16_t start, std::int16_t count);

// The first position at or after `start` where `pattern` stands in `text`,
// bytes compared exactly; 0 when there is none. The empty pattern is found at
// `start` itself while start is within the text. Error 5 for a start below 1,
// tested before anything else.
std::int16_t findText(std::int16_t start, const Text& text, const Text& pattern);

std::int16_t textLength(const Text& text);

// `left` followed by `right`; error 5 when the result would exceed 32767 bytes.
Text join(const Text& left, const Text& right);
Text operator+(const Text& left, const Text& right);

}  // namespace kelpod3
