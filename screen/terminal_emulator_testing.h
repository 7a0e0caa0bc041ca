// For tests: a small terminal emulator that is fed the bytes a drawing sent
// and shows the screen a terminal would show, so that tests of the drawing
// check what the user sees rather than the bytes that drew it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelpod3 {

// A terminal that understands exactly the sequences a drawing may hold:
// cursor position, clear, cursor shown or hidden, line wrap on or off,
// attributes reset, bell, CR and LF. Anything else fails the test, so a byte
// of printed text that reached it as a control would be caught.
class TerminalEmulator {
 public:
  TerminalEmulator(int rows, int columns, bool utf8)
      : rows_(rows),
        columns_(columns),
        utf8_(utf8),
        cells_(rows, std::vector<std::string>(columns, " ")) {}

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      unsigned char byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B) {
        i = sequence(bytes, i + 1);
      } else if (byte == '\a') {
        ++bells;
        ++i;
      } else if (byte == '\r') {
        column = 1;
        ++i;
      } else if (byte == '\n') {
        lineFeed();
        ++i;
      } else if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !utf8_)) {
        ADD_FAILURE() << "control or non-ASCII byte " << int(byte);
        ++i;
      } else {
        std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        put(bytes.substr(i, length));
        i += length;
      }
    }
  }

  const std::string& glyph(int atRow, int atColumn) const {
    return cells_[atRow - 1][atColumn - 1];
  }

  // A row as text, without its trailing blanks.
  std::string text(int atRow) const { return trimmed(cells_[atRow - 1]); }

  int row = 1;
  int column = 1;
  bool cursorShown = true;
  bool wrap = true;
  int bells = 0;
  int clears = 0;
  std::vector<std::string> scrollback;  // rows scrolled off the top, oldest first

 private:
  static std::string trimmed(const std::vector<std::string>& line) {
    std::string text;
    for (const std::string& glyph : line) text += glyph;
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // On the last row a line feed scrolls the rows up into the scrollback.
  void lineFeed() {
    if (row < rows_) {
      ++row;
      return;
    }
    scrollback.push_back(trimmed(cells_.front()));
    cells_.erase(cells_.begin());
    cells_.emplace_back(columns_, " ");
  }

  std::size_t sequence(std::string_view bytes, std::size_t i) {
    if (i >= bytes.size() || bytes[i] != '[') {
      ADD_FAILURE() << "escape not followed by [";
      return i;
    }
    ++i;
    bool privateMode = i < bytes.size() && bytes[i] == '?';
    if (privateMode) ++i;
    std::vector<int> numbers{0};
    while (i < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';')) {
      if (bytes[i] == ';') {
        numbers.push_back(0);
      } else {
        numbers.back() = numbers.back() * 10 + (bytes[i] - '0');
      }
      ++i;
    }
    char final = i < bytes.size() ? bytes[i] : '\0';
    // An escape within a sequence ends it unfinished and starts another,
    // as after a drawing whose write was cut off.
    if (final == '\x1b') return i;
    if (privateMode && (final == 'h' || final == 'l') && numbers == std::vector<int>{25}) {
      cursorShown = final == 'h';
    } else if (privateMode && (final == 'h' || final == 'l') && numbers == std::vector<int>{7}) {
      wrap = final == 'h';
    } else if (!privateMode && final == 'H' && numbers.size() <= 2) {
      row = std::clamp(numbers[0], 1, rows_);
      column = std::clamp(numbers.size() == 2 ? numbers[1] : 1, 1, columns_);
    } else if (!privateMode && final == 'J' && numbers == std::vector<int>{2}) {
      for (auto& line : cells_) line.assign(columns_, " ");
      ++clears;
    } else if (!privateMode && final == 'm' && numbers == std::vector<int>{0}) {
    } else {
      ADD_FAILURE() << "unexpected sequence ending in " << final;
    }
    return i + 1;
  }

  void put(std::string_view glyph) {
    cells_[row - 1][column - 1] = std::string(glyph);
    if (column < columns_) {
      ++column;
    } else if (wrap) {
      ADD_FAILURE() << "a glyph in the last column with line wrap on";
    }
  }

  int rows_;
  int columns_;
  bool utf8_;
  std::vector<std::vector<std::string>> cells_;
};

}  // namespace kelpod3
