// The command line of the built program: --help and --version answer on
// standard output, any other argument is a usage error, and neither opens,
// creates or changes a file of the directory it runs in.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/program_runner.h"

namespace kelpod3::e2e {
namespace {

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
  EXPECT_TRUE(help.output.starts_with("usage: kelpod3 [--help | --version]\n")) << help.output;
  EXPECT_TRUE(help.output.ends_with("See kelpod3(1).\n")) << help.output;
  EXPECT_EQ(help.errorOutput, "");

  const ProgramRun version = dir.run(".", {}, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "kelpod3 2.00\n");
  EXPECT_EQ(version.errorOutput, "");
  EXPECT_EQ(filesOf(dir), before);
}

TEST(CommandLineTest, AnyOtherArgumentIsAUsageErrorWithStatus2) {
  Scratch dir;
  writeBbs(dir);
  const auto before = filesOf(dir);
  const struct {
    std::vector<std::string> arguments;
    const char* named;
  } cases[] = {{{"-h"}, "-h"}, {{"KELPOD3.CFG"}, "KELPOD3.CFG"}, {{"--help", "-v"}, "-v"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const ProgramRun run = dir.run(".", {}, c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errorOutput, std::string("kelpod3: unexpected argument \"") + c.named +
                                   "\"; usage: kelpod3 [--help | --version]\n");
  }
  EXPECT_EQ(filesOf(dir), before);
  EXPECT_FALSE(dir.exists("KELPOD3.LOG"));
}

}  // namespace
}  // namespace kelpod3::e2e
