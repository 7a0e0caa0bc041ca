// The fatal-report matcher the tests share: it must refuse every output that
// is not a report at its end, or the tests that use it could not fail.
#include "testing/fatal_report.h"

#include <gtest/gtest.h>

#include <string>

namespace kelpod3::test_support {
namespace {

const std::string kPlace = " in line 0 of module KELPOD3  at address ";

TEST(FatalReportMatcherTest, TakesAReportAtTheEndAndItsParts) {
  const std::string output = "screen\r\nFile not found" + kPlace + "0A1F:00C3\r\n";
  EXPECT_TRUE(endsWithFatalReport(output, "File not found"));
  EXPECT_TRUE(endsWithAFatalReport(output));
  EXPECT_FALSE(isFatalReport(output, "File not found"));
  EXPECT_TRUE(isFatalReport(output.substr(6), "File not found"));
  const auto report = fatalReportAtEnd(output);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->at, 6u);
  EXPECT_EQ(report->address, "0A1F:00C3");
}

TEST(FatalReportMatcherTest, RefusesWhatIsNoReportAtTheEnd) {
  const std::string cases[] = {
      "\r\nFile not found" + kPlace + "0A1F:00C3",              // no line end
      "\r\nFile not found" + kPlace + "0a1f:00c3\r\n",          // lower-case hex
      "\r\nFile not found" + kPlace + "0A1F00C3\r\n",           // no colon
      "\r\nFile not found" + kPlace + "0A1F:00C3\r\nmore\r\n",  // not at the end
      "File not found" + kPlace + "0A1F:00C3\r\n",              // not a line of its own
      "\r\nFile not found in line 1 of module KELPOD3  at address 0A1F:00C3\r\n",
      "\r\nDisk full" + kPlace + "0A1F:00C3\r\n",  // another message
  };
  for (const std::string& output : cases) {
    SCOPED_TRACE(output);
    EXPECT_FALSE(endsWithFatalReport(output, "File not found"));
  }
  EXPECT_FALSE(endsWithAFatalReport("\r\nError 5!" + kPlace + "0A1F:00C3\r\n"));
  EXPECT_FALSE(endsWithAFatalReport("\r\n" + kPlace + "0A1F:00C3\r\n"));
}

}  // namespace
}  // namespace kelpod3::test_support
