#include "screen/printer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/number_form.h"

namespace kelpod3 {

namespace {

constexpr int kConsoleWidth = 80;
constexpr int kChannelWidth = 255;
constexpr std::string_view kLineEnd = "\r\n";

// The column a channel stands at after `bytes`: CR goes back to 0, every
// byte from 32 up counts one (wrapping after 255), other bytes count nothing.
// Eight bytes at a time while no CR is among them.
std::uint8_t columnAfter(std::uint8_t column, std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = kOnes * 0x80;
  unsigned counted = column;
  auto step = [&counted](char c) {
    const auto byte = static_cast<unsigned char>(c);
    counted = byte == '\r' ? 0 : counted + (byte >= 32 ? 1 : 0);
  };
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    const std::uint64_t returns = word ^ (kOnes * '\r');  // a zero byte where a CR is
    if (((returns - kOnes) & ~returns & kHighBits) != 0) {
      for (std::size_t i = 0; i < 8; ++i) step(bytes[at + i]);
      continue;
    }
    // A byte counts when one of its three top bits is set: its high bit is
    // set after the addition, and the multiplication sums those bits.
    const std::uint64_t topBits = (word >> 5) & (kOnes * 7);
    const std::uint64_t counts = ((topBits + kOnes * 0x7F) & kHighBits) >> 7;
    counted += static_cast<unsigned>((counts * kOnes) >> 56);
  }
  for (; at < bytes.size(); ++at) step(bytes[at]);
  return static_cast<std::uint8_t>(counted);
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
