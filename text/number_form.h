// The printed form of a number: a sign character ("-" or a space), at most
// seven significant digits in fixed or exponent form, and one trailing space,
// as in " 53 ", "-5 ", " .05 ", " 1.5E-07 ", " 1.234568E+07 ".
#pragma once

#include <cstdint>
#include <string>

namespace kelpod3 {

std::string numberForm(std::int16_t value);

// Seven significant digits, the seventh rounded up when the eighth digit of
// the exact value is 5 or more; trailing zeros dropped. Fixed form without a
// zero before the point, unless a kept digit lies below the seventh decimal
// place or the rounded value is 10,000,000 or more: then exponent form
// (" .0000001 " but " 1.5E-07 " and " 1.234567E-02 "). Negative zero prints as
// " 0 ". NaN and infinities, which no computation of the program produces,
// print as " NAN ", " INF " and "-INF ".
std::string numberForm(float value);

}  // namespace kelpod3
