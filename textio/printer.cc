#include "textio/printer.h"

#include <string>
#include <string_view>

#include "textio/number_form.h"

namespace kelpod3 {

namespace {

constexpr int kConsoleWidth = 80;
constexpr int kChannelWidth = 255;
constexpr std::string_view kLineEnd = "\r\n";

// The column a channel stands at after `bytes`: CR goes back to 0, every
// byte from 32 up counts one (wrapping after 255), other bytes count nothing.
std::uint8_t columnAfter(std::uint8_t column, std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r') {
      column = 0;
    } else if (byte >= 32) {
      ++column;
    }
  }
  return column;
}

// `count` spaces, fewer than the width of a channel.
std::string_view spaces(int count) {
  static const std::string kSpaces(kChannelWidth, ' ');
  return std::string_view(kSpaces).substr(0, static_cast<std::size_t>(count));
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
  int wanted = column > 1 ? column - 1 : 0;
  if (target.isConsole()) {
    wanted %= kConsoleWidth;
    if (console_.printColumn() > wanted) console_.lineEnd();
    console_.writeBytes(spaces(wanted - console_.printColumn()));
    return;
  }
  Channel& channel = channels_.outputChannel(target.channelNumber());
  wanted %= kChannelWidth;
  if (channel.printColumn > wanted) writeToChannel(channel, kLineEnd);
  writeToChannel(channel, spaces(wanted - channel.printColumn));
}

void Printer::clearScreen() {
  console_.clearScreen();
}

void Printer::locate(std::optional<int> row, std::optional<int> column, std::optional<int> shown,
                     std::optional<int> start, std::optional<int> stop) {
  console_.locate(row, column, shown, start, stop);
}

void Printer::placeItem(PrintTarget target, std::string_view item, bool endLine) {
  if (target.isConsole()) {
    int column = console_.printColumn();
    if (static_cast<int>(item.size()) > kConsoleWidth - column && column > 0) console_.lineEnd();
    console_.writeBytes(item);
    if (endLine) console_.lineEnd();
    return;
  }
  Channel& channel = channels_.outputChannel(target.channelNumber());
  writeToChannel(channel, item);
  if (endLine) writeToChannel(channel, kLineEnd);
}

// In pieces that fit what the buffer has room for (a whole buffer once it is
// full): a failed write-out comes before any byte of its piece is stored, so
// the column counts exactly the bytes that reached the channel.
void Printer::writeToChannel(Channel& channel, std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t room = channel.bufferCapacity - channel.bufferPosition;
    std::string_view piece = bytes.substr(0, room > 0 ? room : channel.bufferCapacity);
    channels_.writeBytes(channel, piece);
    channel.printColumn = columnAfter(channel.printColumn, piece);
    bytes.remove_prefix(piece.size());
  }
}

}  // namespace kelpod3
