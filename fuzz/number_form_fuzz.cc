// Fuzzes the number form against a second rendering built on the C library's
// exact decimal conversion: every single prints as its sign, its first seven
// significant digits (the seventh rounded up when the eighth is 5 or more,
// trailing zeros dropped) in fixed or exponent form, and one space; every
// 16-bit integer as its sign, its digits and one space.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "text/number_form.h"

namespace kelpod3 {
namespace {

constexpr int kKept = 7;

std::string referenceMagnitude(float magnitude) {
  if (std::isnan(magnitude)) return "NAN";
  if (std::isinf(magnitude)) return "INF";
  if (magnitude == 0.0f) return "0";
  // 150 digits after the point is more than any single's exact expansion.
  char exact[200];
  std::snprintf(exact, sizeof exact, "%.150e", static_cast<double>(magnitude));
  std::string digits = std::string(1, exact[0]) + std::string(exact + 2, kKept - 1);
  int power = std::atoi(std::strchr(exact, 'e') + 1);  // of the first digit
  if (exact[kKept + 1] >= '5') {
    long rounded = std::atol(digits.c_str()) + 1;
    digits = std::to_string(rounded);
    if (digits.size() > static_cast<std::size_t>(kKept)) {
      digits.pop_back();
      ++power;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());
  const int lastPower = power - (count - 1);
  if (power >= kKept || lastPower < -kKept) {
    std::string form = digits.substr(0, 1);
    // GCC 12 takes the insert behind "." + std::string for an overlapping copy
    // and warns (-Wrestrict) in optimised builds: a false alarm of its own.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    if (count > 1) form += "." + digits.substr(1);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    char exponent[16];  // room for the digits of any int, so no form can be cut short
    std::snprintf(exponent, sizeof exponent, "E%c%02d", power < 0 ? '-' : '+', std::abs(power));
    return form + exponent;
  }
  // The same false alarm of GCC 12 as above.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
  if (power < 0) return "." + std::string(static_cast<std::size_t>(-power - 1), '0') + digits;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  if (lastPower >= 0) return digits + std::string(static_cast<std::size_t>(lastPower), '0');
  return digits.substr(0, static_cast<std::size_t>(power + 1)) + "." +
         digits.substr(static_cast<std::size_t>(power + 1));
}

}  // namespace
}  // namespace kelpod3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpod3;
  for (std::size_t at = 0; at + sizeof(float) <= size; at += sizeof(float)) {
    float single;
    std::memcpy(&single, data + at, sizeof single);
    const std::string sign = single < 0.0f ? "-" : " ";
    require(numberForm(single) == sign + referenceMagnitude(std::fabs(single)) + " ",
            "a single prints in its number form");

    std::int16_t integer;
    std::memcpy(&integer, data + at, sizeof integer);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%c%d ", integer < 0 ? '-' : ' ', std::abs(integer));
    require(numberForm(integer) == expected, "an integer prints in its number form");
  }
  return 0;
}
