#include "text/number_form.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kelpod3 {

namespace {

constexpr int kKeptDigits = 7;

// A single's exact decimal expansion has at most 112 significant digits (the
// singles just below 2 to the -125 have the most); asking for that many makes
// the conversion exact, so no digit is rounded before the eighth is looked at.
constexpr int kExactDigits = 112;

// A magnitude as `digits` (no trailing zero) times ten to `lastPower`.
struct Significand {
  std::string digits;
  int lastPower = 0;
};

Significand roundToKeptDigits(float magnitude) {
  std::array<char, kExactDigits + 8> buffer{};
  const auto converted =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(magnitude),
                    std::chars_format::scientific, kExactDigits - 1);
  // buffer holds "d.ddd...de+XX": the first digit, the point, the others.
  std::int64_t kept = buffer[0] - '0';
  for (int i = 2; i <= kKeptDigits; ++i) kept = kept * 10 + (buffer[i] - '0');
  const char* exponentStart = std::find(buffer.data(), converted.ptr, 'e') + 1;
  if (*exponentStart == '+') ++exponentStart;
  int firstPower = 0;
  std::from_chars(exponentStart, converted.ptr, firstPower);

  Significand result;
  result.lastPower = firstPower - (kKeptDigits - 1);
  if (buffer[kKeptDigits + 1] >= '5') ++kept;
  if (kept == 10'000'000) {
    kept = 1'000'000;
    ++result.lastPower;
  }
  while (kept % 10 == 0) {
    kept /= 10;
    ++result.lastPower;
  }
  result.digits = std::to_string(kept);
  return result;
}

std::string exponentForm(const Significand& value) {
  std::string form(1, value.digits[0]);
  if (value.digits.size() > 1) form.append(".").append(value.digits, 1);
  const int exponent = value.lastPower + static_cast<int>(value.digits.size()) - 1;
  form += exponent < 0 ? "E-" : "E+";
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) form += '0';
  form += std::to_string(magnitude);
  return form;
}

std::string fixedForm(const Significand& value) {
  const int before = value.lastPower + static_cast<int>(value.digits.size());
  if (before <= 0) {
    std::string form(1, '.');
    form.append(static_cast<std::size_t>(-before), '0');
    return form.append(value.digits);
  }
  if (value.lastPower >= 0) {
    return value.digits + std::string(static_cast<std::size_t>(value.lastPower), '0');
  }
  const auto split = static_cast<std::size_t>(before);
  return value.digits.substr(0, split) + "." + value.digits.substr(split);
}

// Every form is built front to back by appending: a text put in front of a
// temporary string (" " + text) sets off a false -Wrestrict in GCC 12.
std::string signForm(bool negative) {
  return negative ? "-" : " ";
}

std::string magnitudeForm(float magnitude) {
  if (std::isnan(magnitude)) return "NAN";
  if (std::isinf(magnitude)) return "INF";
  if (magnitude == 0.0f) return "0";
  const Significand value = roundToKeptDigits(magnitude);
  const int before = value.lastPower + static_cast<int>(value.digits.size());
  if (value.lastPower < -kKeptDigits || before > kKeptDigits) return exponentForm(value);
  return fixedForm(value);
}

}  // namespace

std::string numberForm(std::int16_t value) {
  std::string form = signForm(value < 0);
  return form.append(std::to_string(std::abs(int{value}))).append(" ");
}

std::string numberForm(float value) {
  std::string form = signForm(value < 0.0f);
  return form.append(magnitudeForm(std::fabs(value))).append(" ");
}

}  // namespace kelpod3
