/*
 * Sends texts, numbers and tab stops to the console or to a channel. The print operations turn
 * their value into bytes and pass them to placeItem, which applies the row rule on the console;
 * tabTo works out its own spaces. No print position is kept here: it is asked of the console or
 * the channel on each call.
 */
#include "screen/printer.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "text/number_form.h"

namespace kelpod3 {

namespace {

constexpr int kConsoleWidth = 80;
constexpr int kChannelWidth = 255;

// The spaces of a tab stop, made when the program is built: asking for them
// costs no check of a first use.
constexpr auto kSpaces = [] {
  std::array<char, kChannelWidth> bytes{};
  bytes.fill(' ');
  return bytes;
}();

// `count` spaces, fewer than the width of a channel.
std::string_view spaces(int count) {
  return std::string_view(kSpaces.data(), static_cast<std::size_t>(count));
}

}  // namespace

Printer::Printer(Console& console, Channels& channels) : console_(console), channels_(channels) {}

void Printer::printText(PrintTarget target, const Text& text) {
  placeItem(target, text.bytes(), false);
}

void Printer::printLine(PrintTarget target, const Text& text) {
  placeItem(target, text.bytes(), true);
}

void Printer::printInteger(PrintTarget target, std::int16_t value) {
  placeItem(target, numberForm(value), false);
}

void Printer::printNumber(PrintTarget target, float value) {
  placeItem(target, numberForm(value), false);
}

void Printer::tabTo(PrintTarget target, std::int16_t column) {
  // Worked out in int and counted from 0; columns of 1 or less all give 0. On the console column
  // 85 gives 84 % 80 = 4.
  int wanted = column > 1 ? column - 1 : 0;
  if (target.isConsole()) {
    wanted %= kConsoleWidth;
    // The line end brings the column back to 0, so the count of spaces below cannot be negative.
    if (console_.printColumn() > wanted) console_.lineEnd();
    console_.writeBytes(spaces(wanted - console_.printColumn()));
    return;
  }
  const std::int16_t number = target.channelNumber();
  wanted %= kChannelWidth;
  int at = channels_.printColumn(number);
  if (at > wanted) {
    channels_.printLine(number, {});
    at = 0;
  }
  channels_.print(number, spaces(wanted - at));
}

void Printer::placeItem(PrintTarget target, std::string_view item, bool endLine) {
  if (target.isConsole()) {
    int column = console_.printColumn();
    // At column 77 three places are left, so a text of 5 bytes moves to the next row. At column 0
    // a new row would not help an item longer than 80, so it is written where it stands.
    if (static_cast<int>(item.size()) > kConsoleWidth - column && column > 0) console_.lineEnd();
    console_.writeBytes(item);
    if (endLine) console_.lineEnd();
    return;
  }
  if (endLine) {
    channels_.printLine(target.channelNumber(), item);
  } else {
    channels_.print(target.channelNumber(), item);
  }
}

}  // namespace kelpod3
