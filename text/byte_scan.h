// The test of a run of bytes for any byte below a bound, eight bytes at a
// time: the readers and the console ask it of their text before they search
// it for the bytes with a rule of their own (line ends, byte 0, byte 26),
// which most text does not hold. Inline: it is asked of every line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kelpod3 {

// Whether `bytes` holds a byte below `bound` (at most 128). A run of eight
// or more is read as words, the last eight bytes again when its length is
// no multiple of eight; a byte below the bound leaves the high bit of its
// place set after the subtraction, and no other byte does before the first
// such place.
inline bool holdsByteBelow(std::string_view bytes, unsigned char bound) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  const auto wordHolds = [&](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, kWord);
    return ((word - kOnes * bound) & ~word & (kOnes * 0x80)) != 0;
  };
  if (bytes.size() < kWord) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [&](char c) { return static_cast<unsigned char>(c) < bound; });
  }
  for (std::size_t at = 0; at + kWord <= bytes.size(); at += kWord) {
    if (wordHolds(at)) return true;
  }
  return wordHolds(bytes.size() - kWord);
}

}  // namespace kelpod3
