// The code page 437 glyph of every byte, as the terminal shows it: UTF-8 under
// a UTF-8 locale, otherwise a plain-ASCII look-alike. Neither form holds a
// control character, so a glyph can never drive the terminal.
#pragma once

#include <string>
#include <string_view>

namespace kelpod3 {

// The glyph of `byte` in UTF-8: 0 is a blank, 1 to 31 and 127 the symbol
// glyphs, 32 to 126 themselves, 128 to 255 the accented letters, box pieces,
// Greek letters and signs; 255 is the no-break space.
std::string_view glyphUtf8(unsigned char byte);

// The one-character stand-in for a locale that is not UTF-8: 32 to 126
// themselves; accented letters their base letter; box pieces '+' (corners and
// joints), '-' (single horizontal), '=' (double horizontal) and '|'
// (verticals); shades and blocks '#'; arrows and triangles '<' '>' '^' 'v';
// 0 and 255 a blank; '?' for every glyph without an obvious look-alike.
char glyphAscii(unsigned char byte);

// Appends the glyph of `byte` in the form the locale asks for.
void appendGlyph(std::string& out, unsigned char byte, bool utf8);

}  // namespace kelpod3
