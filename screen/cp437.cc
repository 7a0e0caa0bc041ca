/*
 * Looks up the glyph of a byte in constant tables, one set for UTF-8 and one for plain ASCII. Both
 * lookups split the byte range the same way: below 32, 32 to 126, 127 alone, and 128 upwards.
 * appendGlyph picks the set by its flag.
 */
#include "screen/cp437.h"

#include <array>

namespace kelpod3 {

namespace {

constexpr std::array<std::string_view, 32> kControlGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};

// Indexed by byte minus 128: byte 201 is entry 73, "╔", whose ASCII counterpart at the same index
// is '+'.
constexpr std::array<std::string_view, 128> kHighGlyphs = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

constexpr std::string_view kHouseGlyph = "⌂";

// The printable ASCII characters 32 to 126, each its own one-byte glyph.
constexpr std::array<char, 95> kPrintable = [] {
  // Filled at compile time, so entry 0 is the space and entry 94 is '~'.
  std::array<char, 95> characters{};
  for (std::size_t i = 0; i < characters.size(); ++i) characters[i] = static_cast<char>(32 + i);
  return characters;
}();

// "\?" is a plain question mark; it keeps runs of them from reading as
// trigraphs.
constexpr std::string_view kControlAscii = " oo*****#o#\?\?\?\?*><|!\?\?-|^v><+-^v";

constexpr std::string_view kHighAscii =
    "CueaaaaceeeiiiAA"
    "E\?\?ooouuyOU\?\?\?\?f"
    "aiounNao\?--\?\?!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "\?\?\?\?\?\?\?\?\?\?\?\?\?\?\?\?"
    "=\?><\?\?/~o..\?n2# ";

// The lookups index these strings without a bounds check, so a dropped character must stop the
// build; an escaped question mark counts as one.
static_assert(kControlAscii.size() == 32 && kHighAscii.size() == 128);

}  // namespace

std::string_view glyphUtf8(unsigned char byte) {
  if (byte < 32) return kControlGlyphs[byte];
  // The view points into kPrintable, which lives as long as the program; a view of the parameter
  // would dangle on return.
  if (byte < 127) return {&kPrintable[byte - 32], 1};
  if (byte == 127) return kHouseGlyph;
  return kHighGlyphs[byte - 128];
}

char glyphAscii(unsigned char byte) {
  if (byte < 32) return kControlAscii[byte];
  if (byte < 127) return static_cast<char>(byte);
  if (byte == 127) return '?';
  return kHighAscii[byte - 128];
}

void appendGlyph(std::string& out, unsigned char byte, bool utf8) {
  if (utf8) {
    out += glyphUtf8(byte);
  } else {
    out += glyphAscii(byte);
  }
}

}  // namespace kelpod3
