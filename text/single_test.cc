/*
 * Checks how roundToInteger treats ties, the edges of the 16-bit range and non-finite input, and
 * that the floating-point rounding mode does not sway it. Calls that may raise go through
 * raisedError, whose result is expected to be 0 for a value that fits and 6 for overflow.
 */
#include "text/single.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <limits>

#include "errors/raised_error_testing.h"

namespace kelpod3 {
namespace {

// -32768.5f is below the range yet passes: its floor -32769 is odd, so the tie goes up to -32768,
// and only the rounded value is range-checked.
TEST(SingleTest, RoundToIntegerTakesHalvesToEven) {
  const struct {
    float value;
    std::int16_t rounded;
  } cases[] = {
      {0.5f, 0},         {1.5f, 2},           {2.5f, 2},           {-0.5f, 0},
      {-1.5f, -2},       {-2.5f, -2},         {-7.5f, -8},         {0.49999997f, 0},
      {0.50000006f, 1},  {1.4999999f, 1},     {12345.6f, 12346},   {-12345.4f, -12345},
      {-0.0f, 0},        {FLT_TRUE_MIN, 0},   {-FLT_TRUE_MIN, 0},  {-0.3f, 0},
      {32767.4f, 32767}, {-32768.5f, -32768}, {-32768.4f, -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // No case expects -1, so a call that assigns nothing is noticed.
    std::int16_t rounded = -1;
    EXPECT_EQ(raisedError([&] { rounded = roundToInteger(c.value); }), 0);
    EXPECT_EQ(rounded, c.rounded);
  }
}

TEST(SingleTest, RoundToIntegerIgnoresTheRoundingMode) {
  const int saved = std::fegetround();
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    EXPECT_EQ(roundToInteger(2.5f), 2);
    EXPECT_EQ(roundToInteger(-2.5f), -2);
    EXPECT_EQ(roundToInteger(3.5f), 4);
    EXPECT_EQ(roundToInteger(-0.7f), -1);
    EXPECT_EQ(roundToInteger(0.7f), 1);
  }
  // A failed EXPECT does not end the test, so this line still restores the mode for later tests.
  std::fesetround(saved);
}

// 32767.5f overflows because its tie goes to the even 32768.
TEST(SingleTest, RoundToIntegerOverflowsOutside16Bits) {
  const float cases[] = {32767.5f,
                         32768.0f,
                         -32769.0f,
                         -32768.6f,
                         FLT_MAX,
                         -FLT_MAX,
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  for (const float value : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(raisedError([&] { roundToInteger(value); }), 6);
  }
}

TEST(SingleTest, EverySixteenBitIntegerRoundsBackFromItsSingle) {
  for (int value = -32768; value <= 32767; ++value) {
    ASSERT_EQ(roundToInteger(toSingle(static_cast<std::int16_t>(value))), value);
  }
}

}  // namespace
}  // namespace kelpod3
