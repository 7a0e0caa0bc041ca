// The print column of a channel: where the next printed byte stands on its
// line. CR goes back to 0, every byte from 32 up counts one (wrapping after
// 255), other bytes count nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kelpod3 {

// The column after `bytes`, starting at `column`; eight bytes at a time while
// no CR is among them. Inline: every print to a channel asks for it.
inline std::uint8_t columnAfter(std::uint8_t column, std::string_view bytes) {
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

}  // namespace kelpod3
