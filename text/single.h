// Singles are IEEE 754 single-precision numbers held in a float; arithmetic on
// them stays in float, so every result is rounded to the nearest single.
// A single becomes a 16-bit integer only through roundToInteger.
#pragma once

#include <cstdint>

namespace kelpod3 {

// `x` rounded to the nearest integer, a value halfway between two going to
// the even one; error 6 when the result lies outside -32768 to 32767 or `x`
// is not a number or infinite. Independent of the floating-point rounding mode.
std::int16_t roundToInteger(float x);

// Every 16-bit integer is a single exactly.
constexpr float toSingle(std::int16_t value) {
  return static_cast<float>(value);
}

}  // namespace kelpod3
