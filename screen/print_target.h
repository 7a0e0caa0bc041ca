// Where a print goes: the console, or a channel number exactly as the caller
// gives it (a signed 16-bit value; only 1 to 255 can name an open channel, and
// the printer raises the error for any other when it prints).
#pragma once

#include <cstdint>

namespace kelpod3 {

class PrintTarget {
 public:
  static constexpr PrintTarget console() { return PrintTarget(true, 0); }
  static constexpr PrintTarget channel(std::int16_t number) { return PrintTarget(false, number); }

  constexpr bool isConsole() const { return console_; }
  // The channel number; meaningful only when the target is no console.
  constexpr std::int16_t channelNumber() const { return number_; }

 private:
  constexpr PrintTarget(bool console, std::int16_t number) : console_(console), number_(number) {}

  bool console_;
  std::int16_t number_;
};

}  // namespace kelpod3
