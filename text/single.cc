#include "text/single.h"

#include <cmath>

#include "errors/run_error.h"

namespace kelpod3 {

std::int16_t roundToInteger(float x) {
  // Most singles a run converts are whole numbers in range (lengths and
  // positions): they are their own rounding.
  if (x >= -32768.0f && x <= 32767.0f) {
    const auto whole = static_cast<std::int16_t>(x);
    if (static_cast<float>(whole) == x) return whole;
  }
  if (!std::isfinite(x)) raiseError(Error::Overflow);
  // In double, a single and its fraction are exact wherever the fraction can
  // be near one half; so the tie test below is exact.
  const double value = x;
  const double below = std::floor(value);
  const double fraction = value - below;
  double rounded = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded = below + 1.0;
  if (rounded < -32768.0 || rounded > 32767.0) raiseError(Error::Overflow);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace kelpod3
