// The command line of the built program: -h/--help and -V/--version answer on
// standard output (status 1 and a line on standard error when it takes
// nothing), any other argument is a usage error, and none opens, creates or
// changes a file of the directory it runs in.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/program_runner.h"

namespace kelpod3::e2e {
namespace {

constexpr char kUsage[] = "usage: kelpod3 [-h | --help | -V | --version] [--]";

// Every file of the scratch directory but the runner's own, with its bytes.
std::map<std::string, std::string> filesOf(const Scratch& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    const std::string name = entry.path().lexically_relative(dir.path()).string();
    if (name.starts_with(".std")) continue;
    files[name] = entry.is_regular_file() ? dir.read(name) : "<directory>";
  }
  return files;
}

// A directory where a run would write: a listing and an old area file.
void writeBbs(const Scratch& dir) {
  dir.write("KELPOD3.CFG", crlf("AREAS.BBS\nAREA.OUT\nREQ.OUT\n"));
  dir.write("AREAS.BBS", crlf("FileDiv  Files\n"));
  dir.write("AREA.OUT", "old area file");
}

TEST(CommandLineTest, HelpAndVersionAnswerOnStandardOutputAndTouchNothing) {
  Scratch dir;
  writeBbs(dir);
  const auto before = filesOf(dir);

  const ProgramRun help = dir.run(".", {}, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.output.starts_with(std::string(kUsage) + "\n")) << help.output;
  EXPECT_TRUE(help.output.ends_with("See kelpod3(1).\n")) << help.output;
  EXPECT_EQ(help.errorOutput, "");

  EXPECT_EQ(dir.run(".", {}, {"-h", "--"}).output, help.output);

  const ProgramRun version = dir.run(".", {}, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "kelpod3 2.00\n");
  EXPECT_EQ(version.errorOutput, "");
  EXPECT_EQ(dir.run(".", {}, {"-V"}).output, version.output);
  EXPECT_EQ(filesOf(dir), before);
}

TEST(CommandLineTest, AnAnswerThatStandardOutputRefusesEndsWithStatus1AndSaysWhy) {
  Scratch dir;
  writeBbs(dir);
  const auto before = filesOf(dir);
  for (const char* option : {"--help", "-V"}) {
    SCOPED_TRACE(option);
    const std::string command = "cd '" + dir.path() + "' && '" KELPOD3_BINARY "' " + option +
                                " >/dev/full 2>.stderr-answer </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(dir.read(".stderr-answer"),
              "kelpod3: writing standard output failed (the device is full)\n");
  }
  EXPECT_EQ(filesOf(dir), before);
}

TEST(CommandLineTest, AnyOtherArgumentIsAUsageErrorWithStatus2) {
  Scratch dir;
  writeBbs(dir);
  const auto before = filesOf(dir);
  const struct {
    std::vector<std::string> arguments;
    const char* named;
  } cases[] = {{{"-x"}, "-x"},
               {{"KELPOD3.CFG"}, "KELPOD3.CFG"},
               {{"--help", "-v"}, "-v"},
               {{"--", "--help"}, "--help"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const ProgramRun run = dir.run(".", {}, c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errorOutput,
              std::string("kelpod3: unexpected argument \"") + c.named + "\"; " + kUsage + "\n");
  }
  EXPECT_EQ(filesOf(dir), before);
  EXPECT_FALSE(dir.exists("KELPOD3.LOG"));
}

}  // namespace
}  // namespace kelpod3::e2e
