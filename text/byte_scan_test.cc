#include "text/byte_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace kelpod3 {
namespace {

// One byte at or below the bound among bytes above it, at every place of
// runs of many lengths, so also in the last bytes of a run whose length is
// no multiple of eight; high bytes are above every bound.
TEST(ByteScanTest, FindsAByteBelowTheBoundAtEveryPlace) {
  EXPECT_FALSE(holdsByteBelow("", 14));
  for (const int bound : {1, 14, 27, 128}) {
    for (std::size_t length = 1; length <= 19; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        SCOPED_TRACE(testing::Message() << bound << ": " << at << " of " << length);
        std::string bytes(length, '\xFF');
        bytes[at] = static_cast<char>(bound - 1);
        EXPECT_TRUE(holdsByteBelow(bytes, static_cast<unsigned char>(bound)));
        bytes[at] = static_cast<char>(bound);
        EXPECT_FALSE(holdsByteBelow(bytes, static_cast<unsigned char>(bound)));
      }
    }
  }
}

}  // namespace
}  // namespace kelpod3
