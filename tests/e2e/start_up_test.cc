// The program's start-up and its empty runs, on real files.
#include <gtest/gtest.h>

#include "testing/fatal_report.h"
#include "tests/e2e/program_runner.h"

namespace kelpod3::e2e {
namespace {

std::string titleBox() {
  // The top edge in code page 437 double-line characters: corner, 78 bars, corner, 80 columns in
  // all and 82 bytes with CR LF.
  std::string line1 = "\xC9" + std::string(78, '\xCD') + "\xBB\r\n";
  std::string title = "        KELPOD v2.00 ";
  return line1 + "\xBA" + title;  // the notice after it is the program's own
}

// The part of the output after the title box.
std::string afterTitleBox(const std::string& output) {
  // Only the box's top line and the start of its title line are compared, so the rest of the title
  // line may vary.
  EXPECT_EQ(output.substr(0, titleBox().size()), titleBox());
  std::size_t third = output.find("\xC8");
  EXPECT_NE(third, std::string::npos);
  // The first C8 byte is taken as the lower left corner. The bottom line is 82 bytes long like the
  // top one, so the remainder begins right after its CR LF.
  return output.substr(third + 82);
}

using test_support::isFatalReport;

TEST(StartUpTest, MissingConfigurationReports53AndCreatesNothing) {
  Scratch dir;
  ProgramRun run = dir.run();
  EXPECT_EQ(run.status, 53);
  EXPECT_TRUE(isFatalReport(afterTitleBox(run.output), "File not found"));
  EXPECT_FALSE(dir.exists("KELPOD3.LOG"));
}

TEST(StartUpTest, EmptyListingGivesCountZeroAndThreeEmptyFiles) {
  // Byte 26 is the DOS end-of-file mark, so a listing that holds nothing else must count as empty
  // too.
  for (std::string listing : {std::string(), std::string("\x1A")}) {
    Scratch dir;
    dir.write("KELPOD3.CFG", crlf("AREAS.BBS\nAREA.OUT\nREQ.OUT\n"));
    dir.write("AREAS.BBS", listing);
    ProgramRun run = dir.run();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(afterTitleBox(run.output), " 0 File areas.\r\n");
    EXPECT_EQ(dir.read("AREA.OUT"), "");
    EXPECT_EQ(dir.read("REQ.OUT"), "");
    EXPECT_EQ(dir.read("KELPOD3.LOG"), "");
  }
}

TEST(StartUpTest, ThreePathsOnOneLineWorkLikeThreeLines) {
  Scratch dir;
  // Lower-case names and spaces around the commas are part of the test: the listing is found as
  // AREAS.BBS, and the outputs appear under upper-case names.
  dir.write("KELPOD3.CFG", crlf("areas.bbs, area.out ,req.out\n"));
  dir.write("AREAS.BBS", crlf("FileDiv one\n"));
  ProgramRun run = dir.run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.read("AREA.OUT"), crlf("FileDiv one\n \n"));
  // A division is no area, so it leaves no request path.
  EXPECT_EQ(dir.read("REQ.OUT"), "");
}

// The error number is also the exit status expected; the message is the text its report must
// carry.
struct BadConfiguration {
  const char* name;
  std::string configuration;
  int error;
  const char* message;
};

TEST(StartUpTest, BadConfigurationsEndWithTheirReport) {
  // With LF alone the three names run together into one item, so reading the second path meets the
  // end of the file. The two cases of error 55 spell one file in two ways, by letter case and by a
  // leading .\, so names must be compared as files and not as text.
  const BadConfiguration cases[] = {
      {"two lines", crlf("AREAS.BBS\nAREA.OUT\n"), 62, "Input past end of file"},
      {"empty first path", crlf("\nAREA.OUT\nREQ.OUT\n"), 52, "Bad file name or number"},
      {"LF-only lines", "AREAS.BBS\nAREA.OUT\nREQ.OUT\n", 62, "Input past end of file"},
      {"area file is the listing", crlf("AREAS.BBS\nareas.bbs\nREQ.OUT\n"), 55,
       "File already open"},
      {"request file is the area file", crlf("AREAS.BBS\nAREA.OUT\n.\\AREA.OUT\n"), 55,
       "File already open"},
      {"listing missing", crlf("NONE.BBS\nAREA.OUT\nREQ.OUT\n"), 53, "File not found"},
      {"directory missing", crlf("NODIR\\AREAS.BBS\nAREA.OUT\nREQ.OUT\n"), 76, "Path not found"},
      {"bad name", crlf("AREAS.BBS\nAR+EA.OUT\nREQ.OUT\n"), 64, "Bad file name"},
  };
  for (const BadConfiguration& bad : cases) {
    SCOPED_TRACE(bad.name);
    // A new directory for each case, so that no output of an earlier one is left over.
    Scratch dir;
    dir.write("KELPOD3.CFG", bad.configuration);
    // The listing is good in each case, so the error stems from the configuration; "listing
    // missing" names another file.
    dir.write("AREAS.BBS", crlf("FileDiv one\n"));
    ProgramRun run = dir.run();
    EXPECT_EQ(run.status, bad.error);
    EXPECT_TRUE(isFatalReport(afterTitleBox(run.output), bad.message));
  }
}

TEST(StartUpTest, FailedStartUpKeepsOldOutputs) {
  Scratch dir;
  dir.write("KELPOD3.CFG", crlf("AREAS.BBS\nAREA.OUT\nREQ.OUT\n"));
  dir.write("AREAS.BBS", crlf("FileDiv one\n"));
  dir.write("AREA.OUT", "old area file");
  dir.write("REQ.OUT", "old request file");
  // A directory under the log's name makes that open fail after both outputs have been opened.
  // Their old text survives only if opening does not truncate and the cut waits until all the
  // files are open.
  dir.makeDirectory("KELPOD3.LOG");  // the log cannot be opened: 75 at the last open
  ProgramRun run = dir.run();
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(dir.read("AREA.OUT"), "old area file");
  EXPECT_EQ(dir.read("REQ.OUT"), "old request file");
}

}  // namespace
}  // namespace kelpod3::e2e
