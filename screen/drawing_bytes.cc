/*
 * Gathers a drawing's escape sequences and glyphs in one string and follows the terminal's cursor,
 * so that moveTo and showCursor can leave out what would change nothing. The tracked state begins
 * to hold with clearScreen, which sets both the place and the visibility.
 */
#include "screen/drawing_bytes.h"

#include <charconv>
#include <string_view>

#include "screen/cp437.h"

namespace kelpod3 {

namespace {

constexpr std::string_view kClearScreen = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
constexpr std::string_view kWrapOff = "\x1b[?7l";
constexpr std::string_view kWrapOn = "\x1b[?7h";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kEndScreen = "\x1b[0m\x1b[?7h\x1b[?25h";

void appendNumber(std::string& out, int value) {
  // to_chars adds no terminator, so its end pointer bounds the append; a 32-bit value needs at
  // most 11 characters.
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

// The tracked place is not updated here, so a clearScreen has to come before the next glyph.
void DrawingBytes::scrollAway(int rows) {
  out_ += '\r';
  out_.append(static_cast<std::size_t>(rows), '\n');
}

void DrawingBytes::clearScreen() {
  out_ += kClearScreen;
  row_ = 1;
  column_ = 1;
  cursorShown_ = false;
}

void DrawingBytes::wrapOff() {
  out_ += kWrapOff;
}

void DrawingBytes::wrapOn() {
  out_ += kWrapOn;
}

// With line wrap off, where the cursor stays after the terminal's last column
// differs between terminals.
void DrawingBytes::glyph(int row, int column, unsigned char byte, bool lastColumn) {
  moveTo(row, column);
  appendGlyph(out_, byte, utf8_);
  if (lastColumn) {
    // Row 0 matches no cell, so the next moveTo is sent even for the same cell.
    row_ = 0;
  } else {
    column_ = column + 1;
  }
}

void DrawingBytes::moveTo(int row, int column) {
  if (row == row_ && column == column_) return;
  out_ += "\x1b[";
  appendNumber(out_, row);
  out_ += ';';
  appendNumber(out_, column);
  out_ += 'H';
  row_ = row;
  column_ = column;
}

void DrawingBytes::lineEnd() {
  out_ += "\r\n";
}

void DrawingBytes::showCursor(bool shown) {
  if (shown == cursorShown_) return;
  out_ += shown ? kShowCursor : kHideCursor;
  cursorShown_ = shown;
}

void DrawingBytes::bell() {
  out_ += '\a';
}

void DrawingBytes::endScreen() {
  out_ += kEndScreen;
  cursorShown_ = true;
}

}  // namespace kelpod3
