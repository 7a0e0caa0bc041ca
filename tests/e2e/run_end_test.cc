// The ends of a run that a signal brings about: a break or a polite kill in
// the middle of a long conversion keeps everything written up to then, and a
// signal that the program was started with ignored stays ignored.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/program_runner.h"

namespace kelpod3::e2e {
namespace {

// A long conversion, and what it writes when nothing ends it early.
class SignalledRunTest : public testing::TestWithParam<std::pair<int, int>> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new Scratch;
    dir_->write("KELPOD3.CFG", crlf("AREAS.BBS\nAREA.OUT\nREQ.OUT\n"));
    dir_->write("bbs/GOOD/FILES.BBS", "a good file list\r\n");
    std::string listing;
    for (int i = 0; i < 150000; ++i) {
      listing += "FileArea A" + std::to_string(i) +
                 "\r\nLevel 10\r\nDesc            An area\r\nPath    D:\\GOOD\\\r\nEnd\r\n";
      if (i % 7 == 0) listing += "FileArea M\r\nL\r\nD\r\nPath    D:\\MISSING\\\r\nEnd\r\n";
    }
    dir_->write("AREAS.BBS", listing);
    const ProgramRun full = dir_->run(".", environment());
    ASSERT_EQ(full.status, 0);
    ASSERT_EQ(full.killedBy, 0);
    fullOutput_ = new std::string(full.output);
    for (const char* name : kOutputs) fullFiles_[name] = dir_->read(name);
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete fullOutput_;
    fullFiles_.clear();
  }

  // Whether the run has cut the area file off and written its first block:
  // it is in the middle of the scan.
  static bool scanUnderWay() {
    std::error_code unknown;
    const std::uintmax_t size = std::filesystem::file_size(dir_->pathOf("AREA.OUT"), unknown);
    return !unknown && size > 0 && size < fullFiles_["AREA.OUT"].size();
  }

  static std::vector<std::string> environment() {
    return {"KELPOD3_DRIVE_D=" + dir_->pathOf("bbs")};
  }

  static constexpr const char* kOutputs[] = {"AREA.OUT", "REQ.OUT", "KELPOD3.LOG"};
  static inline Scratch* dir_ = nullptr;
  static inline std::string* fullOutput_ = nullptr;
  static inline std::map<std::string, std::string> fullFiles_;
};

TEST_P(SignalledRunTest, EndsLikeABreakAndLosesNothingWritten) {
  auto [signal, status] = GetParam();
  ProgramRun broken = dir_->runAndSignal(signal, scanUnderWay, ".", environment());
  EXPECT_EQ(broken.status, status);
  // The program ends by the signal itself, so the parent sees it killed.
  EXPECT_EQ(broken.killedBy, signal);
  EXPECT_EQ(broken.errorOutput, "");
  EXPECT_NE(broken.output.find("*Break*"), std::string::npos);
  EXPECT_EQ(broken.output.find("Hit any key"), std::string::npos);
  std::string brokenAreaFile = dir_->read("AREA.OUT");
  EXPECT_LT(brokenAreaFile.size(), fullFiles_["AREA.OUT"].size())
      << "the run ended before the signal";
  EXPECT_GT(brokenAreaFile.size(), 0u);
  for (const char* name : kOutputs) {
    const std::string written = dir_->read(name);
    EXPECT_TRUE(fullFiles_[name].starts_with(written)) << name << " is no prefix";
  }
  // Whole blocks only: the last line of each output is complete.
  EXPECT_TRUE(brokenAreaFile.ends_with("\r\n"));
}

// Every signal whose default action ends the process and that a program may
// catch, besides the ones it ignores on purpose (SIGPIPE, SIGXFSZ).
INSTANTIATE_TEST_SUITE_P(
    Signals, SignalledRunTest,
    testing::Values(std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129},
                    std::pair{SIGQUIT, 131}, std::pair{SIGUSR1, 138}, std::pair{SIGUSR2, 140},
                    std::pair{SIGALRM, 142}, std::pair{SIGXCPU, 152}, std::pair{SIGVTALRM, 154},
                    std::pair{SIGPROF, 155}, std::pair{SIGIO, 157}, std::pair{SIGPWR, 158},
                    std::pair{SIGSTKFLT, 144}, std::pair{SIGRTMAX, 128 + SIGRTMAX}));

// A parent that ignores a signal (nohup for SIGHUP, a shell's background job
// for SIGINT) passes that on: the run does not end by it and writes all.
class IgnoredSignalTest : public SignalledRunTest {};

TEST_P(IgnoredSignalTest, AnInheritedIgnoreStays) {
  const int signal = GetParam().first;
  ProgramRun run = dir_->runAndSignal(signal, scanUnderWay, ".", environment(), {}, true);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.killedBy, 0);
  // Compared as a whole: a diff of megabytes would be too large to print.
  EXPECT_TRUE(run.output == *fullOutput_) << "standard output differs";
  for (const char* name : kOutputs) EXPECT_TRUE(dir_->read(name) == fullFiles_[name]) << name;
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignalTest,
                         testing::Values(std::pair{SIGHUP, 0}, std::pair{SIGINT, 0},
                                         std::pair{SIGTERM, 0}, std::pair{SIGUSR1, 0}));

}  // namespace
}  // namespace kelpod3::e2e
