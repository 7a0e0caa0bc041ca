/*
 * Compares numberForm's output for singles and 16-bit integers with whole strings, sign character
 * and trailing space included. The tables for singles go through expectForms, which carries on
 * after a mismatch. Many cases sit where the form changes: at the seventh decimal place, at ten
 * million, or at an eighth digit that decides the rounding.
 */
#include "text/number_form.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <vector>

namespace kelpod3 {
namespace {

// -32768 has no positive counterpart in 16 bits; numberForm widens to int before it takes the
// absolute value.
TEST(NumberFormTest, IntegersPrintWithSignCharacterAndTrailingSpace) {
  const struct {
    std::int16_t value;
    const char* form;
  } cases[] = {
      {0, " 0 "}, {53, " 53 "}, {-5, "-5 "}, {32767, " 32767 "}, {-32768, "-32768 "}, {10, " 10 "},
  };
  for (const auto& c : cases) EXPECT_EQ(numberForm(c.value), c.form) << c.value;
}

struct SingleCase {
  float value;
  const char* form;
};

void expectForms(const std::vector<SingleCase>& cases) {
  for (const auto& c : cases) {
    // Hexfloat identifies the failing single exactly, where a short decimal could stand for two
    // neighbours.
    EXPECT_EQ(numberForm(c.value), c.form) << std::hexfloat << c.value;
  }
}

TEST(NumberFormTest, FixedFormHasNoZeroBeforeThePointAndNoTrailingZeros) {
  expectForms({
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {12.5f, " 12.5 "},
      {0.1f, " .1 "},
      {-0.05f, "-.05 "},
      {0.3f, " .3 "},
      {12.34f, " 12.34 "},
      {123.4567f, " 123.4567 "},
      {0.1234567f, " .1234567 "},
      {0.0000001f, " .0000001 "},
      {0.0000005f, " .0000005 "},
      {100.0f, " 100 "},
      {1230000.0f, " 1230000 "},
      {9999999.0f, " 9999999 "},
      {-1234567.0f, "-1234567 "},
  });
}

// The lowest kept digit decides, not the size: 0.01234567f keeps 1234567 with its last digit at
// power -8, so it needs an exponent, while 0.0000001f is a 1 at power -7 and stays fixed.
TEST(NumberFormTest, ExponentFormBelowSeventhDecimalOrFromTenMillion) {
  expectForms({
      {0.00000001f, " 1E-08 "},
      {0.00000015f, " 1.5E-07 "},
      {-0.00000015f, "-1.5E-07 "},
      {0.00000012f, " 1.2E-07 "},
      {0.01234567f, " 1.234567E-02 "},
      {1e-10f, " 1E-10 "},
      {1e7f, " 1E+07 "},
      {-1e7f, "-1E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {12345670.0f, " 1.234567E+07 "},
      {16777216.0f, " 1.677722E+07 "},
      {1e20f, " 1E+20 "},
  });
}

// For 0.00001f the kept digits 9999999 round up to 10000000, become 1000000 one power higher, and
// drop their zeros to leave 1 at power -5.
TEST(NumberFormTest, EighthDigitRoundsHalfUpAndCarries) {
  expectForms({
      // The eighth digit alone decides, halves go up whatever the seventh.
      {1234566.5f, " 1234567 "},
      {1234567.5f, " 1234568 "},
      {2.0f / 3.0f, " .6666667 "},
      {1.0f / 3.0f, " .3333333 "},
      // 0.00001 is 9.99999974...E-06 as a single: the carry reaches a new power.
      {0.00001f, " .00001 "},
      {9999999.5f, " 1E+07 "},
      // Its neighbour below keeps seven nines after rounding 9.9999988E-06.
      {0.0000099999988f, " 9.999999E-06 "},
      {99999993207994712064.0f, " 9.999999E+19 "},
  });
}

// 1e-40f is subnormal, where singles lie about 1.4E-45 apart; the nearest one prints as
// 9.999946E-41.
TEST(NumberFormTest, ExtremeSinglesUseTheirExactDigits) {
  expectForms({
      {FLT_MAX, " 3.402823E+38 "},
      {-FLT_MAX, "-3.402823E+38 "},
      {FLT_MIN, " 1.175494E-38 "},
      {FLT_TRUE_MIN, " 1.401298E-45 "},
      {-FLT_TRUE_MIN, "-1.401298E-45 "},
      {1e-40f, " 9.999946E-41 "},
  });
}

TEST(NumberFormTest, NonFiniteSinglesHaveAFormOfTheirOwn) {
  const float infinity = std::numeric_limits<float>::infinity();
  EXPECT_EQ(numberForm(infinity), " INF ");
  EXPECT_EQ(numberForm(-infinity), "-INF ");
  EXPECT_EQ(numberForm(std::numeric_limits<float>::quiet_NaN()), " NAN ");
}

TEST(NumberFormTest, SinglesOfSixteenBitIntegersPrintLikeTheIntegers) {
  // The counter is an int because a 16-bit one could never pass 32767 and end the loop.
  for (int value = -32768; value <= 32767; ++value) {
    const auto integer = static_cast<std::int16_t>(value);
    ASSERT_EQ(numberForm(static_cast<float>(integer)), numberForm(integer));
  }
}

}  // namespace
}  // namespace kelpod3
