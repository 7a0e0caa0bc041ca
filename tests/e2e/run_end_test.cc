// The ends of a run that a signal brings about: a break or a polite kill in
// the middle of a long conversion keeps everything written up to then.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/e2e/program_runner.h"

namespace kelpod3::e2e {
namespace {

class SignalledRunTest : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(SignalledRunTest, EndsLikeABreakAndLosesNothingWritten) {
  auto [signal, status] = GetParam();
  Scratch dir;
  dir.write("KELPOD3.CFG", crlf("AREAS.BBS\nAREA.OUT\nREQ.OUT\n"));
  dir.write("bbs/GOOD/FILES.BBS", "a good file list\r\n");
  std::string listing;
  for (int i = 0; i < 150000; ++i) {
    listing += "FileArea A" + std::to_string(i) +
               "\r\nLevel 10\r\nDesc            An area\r\nPath    D:\\GOOD\\\r\nEnd\r\n";
    if (i % 7 == 0) listing += "FileArea M\r\nL\r\nD\r\nPath    D:\\MISSING\\\r\nEnd\r\n";
  }
  dir.write("AREAS.BBS", listing);
  std::vector<std::string> env = {"KELPOD3_DRIVE_D=" + dir.pathOf("bbs")};

  ProgramRun full = dir.run(".", env);
  ASSERT_EQ(full.status, 0);
  EXPECT_EQ(full.killedBy, 0);
  std::string areaFile = dir.read("AREA.OUT");
  std::string requestFile = dir.read("REQ.OUT");
  std::string log = dir.read("KELPOD3.LOG");

  ProgramRun broken = dir.runAndSignal(signal, 300, ".", env);
  EXPECT_EQ(broken.status, status);
  // The program ends by the signal itself, so the parent sees it killed.
  EXPECT_EQ(broken.killedBy, signal);
  EXPECT_EQ(broken.errorOutput, "");
  EXPECT_NE(broken.output.find("*Break*"), std::string::npos);
  EXPECT_EQ(broken.output.find("Hit any key"), std::string::npos);
  std::string brokenAreaFile = dir.read("AREA.OUT");
  EXPECT_LT(brokenAreaFile.size(), areaFile.size()) << "the run ended before the signal";
  EXPECT_GT(brokenAreaFile.size(), 0u);
  EXPECT_EQ(areaFile.substr(0, brokenAreaFile.size()), brokenAreaFile);
  std::string brokenRequests = dir.read("REQ.OUT");
  EXPECT_EQ(requestFile.substr(0, brokenRequests.size()), brokenRequests);
  std::string brokenLog = dir.read("KELPOD3.LOG");
  EXPECT_EQ(log.substr(0, brokenLog.size()), brokenLog);
  // Whole blocks only: the last line of each output is complete.
  EXPECT_TRUE(brokenAreaFile.ends_with("\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalledRunTest,
                         testing::Values(std::pair{SIGINT, 130}, std::pair{SIGTERM, 143},
                                         std::pair{SIGHUP, 129}));

}  // namespace
}  // namespace kelpod3::e2e
