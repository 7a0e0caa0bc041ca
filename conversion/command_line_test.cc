#include "conversion/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelpod3 {
namespace {

CommandLine read(std::vector<const char*> arguments) {
  return readCommandLine(arguments);
}

TEST(CommandLineTest, NoArgumentsRunsTheConversion) {
  const CommandLine line = read({});
  EXPECT_EQ(line.action, CommandLine::Action::Run);
  EXPECT_EQ(line.text, "");
}

TEST(CommandLineTest, HelpTellsTheFilesTheEnvironmentAndEveryStatus) {
  const CommandLine line = read({"--help"});
  ASSERT_EQ(line.action, CommandLine::Action::Help);
  EXPECT_TRUE(line.text.starts_with("usage: kelpod3 [--help | --version]\n"));
  for (const char* part :
       {"KELPOD3.CFG", "KELPOD3.LOG", "KELPOD3_DRIVE_C", "LC_ALL", "\n  0 ", "\n  2 ", "\n  3 ",
        "\n  4 ", "5 to 76", "130", "143", "129", "\n  255 ", "See kelpod3(1).\n"}) {
    EXPECT_NE(line.text.find(part), std::string::npos) << part;
  }
}

TEST(CommandLineTest, VersionIsTheNameAndTheVersion) {
  const CommandLine line = read({"--version"});
  EXPECT_EQ(line.action, CommandLine::Action::Version);
  EXPECT_TRUE(testing::internal::RE::FullMatch(line.text, "kelpod3 [0-9]+\\.[0-9]+\n"))
      << line.text;
}

TEST(CommandLineTest, AnyOtherArgumentIsAOneLineUsageError) {
  const struct {
    std::vector<const char*> arguments;
    const char* named;
  } cases[] = {
      {{"-h"}, "-h"},
      {{"--HELP"}, "--HELP"},
      {{"KELPOD3.CFG"}, "KELPOD3.CFG"},
      {{""}, ""},
      {{"--"}, "--"},
      {{"--help", "--version"}, "--version"},
      {{"--version", "x"}, "x"},
      {{"x", "--help"}, "x"},
      {{"-\x1b[2J\n\x9b"}, "-\\x1b[2J\\x0a\\x9b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const CommandLine line = read(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::UsageError);
    EXPECT_EQ(line.text, "kelpod3: unexpected argument \"" + std::string(c.named) +
                             "\"; usage: kelpod3 [--help | --version]\n");
  }
}

}  // namespace
}  // namespace kelpod3
