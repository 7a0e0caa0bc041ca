/*
 * Checks the reading of the command line by its results alone: the action and the exact text for
 * accepted arguments, and the complete message for refused ones. The tests go through one small
 * helper, and the tables hold one argument list per case. No run of the conversion is started.
 */
#include "conversion/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelpod3 {
namespace {

// Taking a vector lets a case be written as a braced list; the span made from it is used only
// while the vector lives.
CommandLine read(std::vector<const char*> arguments) {
  return readCommandLine(arguments);
}

// A second copy of the usage line, so that a change to the program's wording fails here until both
// agree.
constexpr char kUsage[] = "usage: kelpod3 [-h | --help | -V | --version] [--]";

TEST(CommandLineTest, EachSpellingOfAnOptionAndTheEndOfOptions) {
  using Action = CommandLine::Action;
  const struct {
    std::vector<const char*> arguments;
    Action action;
  } cases[] = {
      {{}, Action::Run},
      {{"--"}, Action::Run},
      {{"--help"}, Action::Help},
      {{"-h"}, Action::Help},
      {{"-h", "--"}, Action::Help},
      {{"--version"}, Action::Version},
      {{"-V"}, Action::Version},
      {{"--version", "--"}, Action::Version},
  };
  for (const auto& c : cases) {
    // An empty list has no first element to name the case by.
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
    EXPECT_EQ(read(c.arguments).action, c.action);
  }
  // The table above compares only actions; these lines show that both spellings also give the same
  // text.
  EXPECT_EQ(read({"-h"}).text, read({"--help"}).text);
  EXPECT_EQ(read({"-V"}).text, read({"--version"}).text);
  EXPECT_EQ(read({"--"}).text, "");
}

TEST(CommandLineTest, HelpTellsTheOptionsTheFilesTheEnvironmentAndEveryStatus) {
  const CommandLine line = read({"--help"});
  ASSERT_EQ(line.action, CommandLine::Action::Help);
  EXPECT_TRUE(line.text.starts_with(std::string(kUsage) + "\n"));
  // The line feed and spaces around a status tie it to the start of its own line, so "\n  1 " is
  // not satisfied by the line for 130.
  for (const char* part :
       {"-h, --help", "-V, --version", "\n  --  ", "KELPOD3.CFG", "KELPOD3.LOG", "KELPOD3_DRIVE_C",
        "LC_ALL", "\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  4 ", "5 to 76", "130", "143", "129",
        "\n  255 ", "See kelpod3(1).\n"}) {
    EXPECT_NE(line.text.find(part), std::string::npos) << part;
  }
}

TEST(CommandLineTest, VersionIsTheNameAndTheVersion) {
  const CommandLine line = read({"--version"});
  EXPECT_EQ(line.action, CommandLine::Action::Version);
  // The match covers the whole text, so a version of three parts or a second line would fail.
  EXPECT_TRUE(testing::internal::RE::FullMatch(line.text, "kelpod3 [0-9]+\\.[0-9]+\n"))
      << line.text;
}

TEST(CommandLineTest, AnyOtherArgumentIsAOneLineUsageErrorNamingTheFirst) {
  const struct {
    std::vector<const char*> arguments;
    // The argument as the message shows it, after escaping: in the last case ESC, the line feed
    // and byte 9b become \x sequences while "[2J" stays.
    const char* named;
  } cases[] = {
      {{"--HELP"}, "--HELP"},
      {{"-v"}, "-v"},
      {{"-hV"}, "-hV"},
      {{"KELPOD3.CFG"}, "KELPOD3.CFG"},
      {{""}, ""},
      {{"--", "--help"}, "--help"},
      {{"--", "--"}, "--"},
      {{"--", "x"}, "x"},
      {{"--help", "--version"}, "--version"},
      {{"-h", "-h"}, "-h"},
      {{"--version", "x"}, "x"},
      {{"x", "--help"}, "x"},
      {{"-\x1b[2J\n\x9b"}, "-\\x1b[2J\\x0a\\x9b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const CommandLine line = read(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::UsageError);
    EXPECT_EQ(line.text,
              "kelpod3: unexpected argument \"" + std::string(c.named) + "\"; " + kUsage + "\n");
  }
}

}  // namespace
}  // namespace kelpod3
