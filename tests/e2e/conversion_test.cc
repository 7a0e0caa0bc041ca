// Whole conversions on small listings: the area file, the request file, the
// log and the redirected screen output, byte for byte.
#include <gtest/gtest.h>

#include "testing/fatal_report.h"
#include "testing/listing.h"
#include "tests/e2e/program_runner.h"

namespace kelpod3::e2e {
namespace {

using test_support::areaBlock;
using test_support::endsWithFatalReport;
using test_support::fatalReportAtEnd;
using test_support::listedArea;
using test_support::requestLine;

// Holds one scratch directory with a configuration file and a small tree of host directories that
// stands for drive D:. A test passes a listing to convert(), which runs the program there, then
// reads AREA.OUT, REQ.OUT and KELPOD3.LOG back from dir. GoogleTest builds a new fixture for each
// test, so tests share nothing, but the cases looped over inside one test run in the same
// directory.
class ConversionTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.write("KELPOD3.CFG", crlf("AREAS.BBS\nAREA.OUT\nREQ.OUT\n"));
    dir.write("bbs/GOOD/FILES.BBS", "good file list\r\n");
    dir.write("bbs/lower/files.bbs", "good file list\r\n");
    // FOUR and SHORT stand on either side of a limit: a list of 4 bytes is taken as good, one of 3
    // is logged as empty. Changing either length loses the boundary.
    dir.write("bbs/FOUR/FILES.BBS", "1234");
    dir.write("bbs/SHORT/FILES.BBS", "123");
    dir.write("bbs/EOF/FILES.BBS", "\x1A");
    dir.makeDirectory("bbs/NOLIST");
    // Eleven letters, too long for a DOS name; the listing reaches it as PROGRAMM.ING, the first
    // eight letters and then the other three.
    dir.makeDirectory("bbs/programming");
    dir.write("bbs/programming/FILES.BBS", "good file list\r\n");
  }

  // Writes the listing as given, so callers must supply the CR LF line ends. Output files of an
  // earlier call are not removed here.
  ProgramRun convert(const std::string& listing) {
    dir.write("AREAS.BBS", listing);
    return dir.run(".", {"KELPOD3_DRIVE_D=" + dir.pathOf("bbs")});
  }

  // Standard output after the three lines of the title box.
  static std::string screen(const ProgramRun& run) {
    // The byte C8 opens the box's third line, and the skip of 82 is counted from it. Without that
    // byte the whole output comes back, so a failed check can still show it. Output that breaks
    // off inside that line makes substr throw std::out_of_range.
    std::size_t third = run.output.find('\xC8');
    return third == std::string::npos ? run.output : run.output.substr(third + 82);
  }

  Scratch dir;
};

// Nine areas in one listing, one for each outcome: four are taken and five are logged and left out
// of both output files.
TEST_F(ConversionTest, GoodAreasAndEveryKindOfLogLine) {
  // Only the hand-written lines go through crlf(); listedArea() already ends its lines with CR LF.
  ProgramRun run = convert(crlf("; comment, ignored\nFileDiv  Division one\n") +
                           listedArea("GOOD", "D:\\GOOD\\", "Good area") +
                           listedArea("NOLIST", "D:\\NOLIST\\", "No list") +
                           listedArea("NODIR", "D:\\NODIR\\", "No dir") +
                           listedArea("SHORT", "D:\\SHORT\\", "Short") +
                           listedArea("EOF", "D:\\EOF\\", "Only byte 26") +
                           listedArea("LOWER", "d:\\lower\\", "Lower-case host names") +
                           listedArea("EIGHT3", "D:\\PROGRAMM.ING\\", "Long host name") +
                           listedArea("FOUR", "D:\\FOUR\\", "Exactly four") +
                           listedArea("SLASH", "D:\\GOOD", "No backslash"));
  // Areas that are only logged do not make the run fail.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.read("AREA.OUT"), crlf("FileDiv  Division one\n \n") +
                                      areaBlock("GOOD", "D:\\GOOD\\", "Good area") +
                                      areaBlock("LOWER", "d:\\lower\\", "Lower-case host names") +
                                      areaBlock("EIGHT3", "D:\\PROGRAMM.ING\\", "Long host name") +
                                      areaBlock("FOUR", "D:\\FOUR\\", "Exactly four"));
  EXPECT_EQ(dir.read("REQ.OUT"), requestLine("D:\\GOOD\\") + requestLine("d:\\lower\\") +
                                     requestLine("D:\\PROGRAMM.ING\\") + requestLine("D:\\FOUR\\"));
  // The log keeps the order of the listing. The last line comes from joining path and file name
  // with nothing between: D:\GOOD becomes D:\GOODFILES.BBS, whose nine-letter name is too long for
  // DOS, hence error 64 and not 53.
  EXPECT_EQ(dir.read("KELPOD3.LOG"), crlf("- Error  53  File not found D:\\NOLIST\\FILES.BBS\n"
                                          "* Error  76  Path not found D:\\NODIR\\FILES.BBS\n"
                                          "  D:\\SHORT\\FILES.BBS is empty.\n"
                                          "  D:\\EOF\\FILES.BBS is empty.\n"
                                          "! Error  64  Bad file name D:\\GOODFILES.BBS\n"));
  // FOUR is the last area taken. SLASH comes after it in the listing but leaves no line between
  // this one and the count, which covers the taken areas only.
  std::string progress4 = "FOUR          Exactly four" + std::string(51, ' ') + " ";
  EXPECT_TRUE(screen(run).ends_with("\r\n" + progress4 + "\r\n 4 File areas.\r\n")) << screen(run);
}

// One listing and the exact files it must give. The texts are written with plain \n, and the loop
// passes them through crlf() before use.
struct ListingCase {
  const char* name;
  std::string listing;
  std::string areaFile;
  std::string requestFile;
  std::string log;
};

TEST_F(ConversionTest, HowItemsAndRecordLinesAreRead) {
  const ListingCase cases[] = {
      {"indented header", "  \tFileArea IND\nL\nDesc            x\nP       D:\\GOOD\\\nEnd\n",
       "    FileArea IND\n        L\n        Desc            x\n        P       D:\\GOOD\\\n    "
       "End\n\n",
       "Request path D:\\GOOD\\\n", ""},
      {"comma in the header", "FileArea CSV, Level 5\nDesc            x\nP       D:\\GOOD\\\nEnd\n",
       "    FileArea CSV\n         Level 5\n        Desc            x\n        P       "
       "D:\\GOOD\\\n    End\n\n",
       "Request path D:\\GOOD\\\n", ""},
      {"excluded tags and near misses",
       "FileArea ALLFIX_BETA2\nFileArea ALLFIX_GAMMA\nFileArea FILE_UPDATES\n"
       "FileArea allfix_beta\nL\nDesc            x\nP       D:\\GOOD\\\nEnd\n",
       "    FileArea allfix_beta\n        L\n        Desc            x\n        P       "
       "D:\\GOOD\\\n"
       "    End\n\n",
       "Request path D:\\GOOD\\\n", ""},
      {"a header of just FileArea", "FileArea\nL\nDesc            x\nP       D:\\GOOD\\\nEnd\n",
       "    FileArea\n        L\n        Desc            x\n        P       D:\\GOOD\\\n    "
       "End\n\n",
       "Request path D:\\GOOD\\\n", ""},
      {"FileDiv wins over FileArea", "FileArea FileDiv\n", "FileArea FileDiv\n \n", "", ""},
      {"a record line that looks like a header",
       "FileArea OUTER\nFileArea INNER\nDesc            x\nP       D:\\GOOD\\\nEnd\n",
       "    FileArea OUTER\n        FileArea INNER\n        Desc            x\n"
       "        P       D:\\GOOD\\\n    End\n\n",
       "Request path D:\\GOOD\\\n", ""},
      {"colon at position 9 starts the path at 8",
       "FileArea C9\nL\nDesc            x\nPath   D:\\GOOD\\\nEnd\n",
       "    FileArea C9\n        L\n        Desc            x\n        Path   D:\\GOOD\\\n    "
       "End\n\n",
       "Request path D:\\GOOD\\\n", ""},
      {"the first colon from position 9 counts",
       "FileArea TWO\nL\nDesc            x\nX:\\ ...........D:\\GOOD\\\nEnd\n",
       "    FileArea TWO\n        L\n        Desc            x\n        X:\\ "
       "...........D:\\GOOD\\\n"
       "    End\n\n",
       "Request path D:\\GOOD\\\n", ""},
      {"trailing spaces belong to the path",
       "FileArea SP\nL\nDesc            x\nP       D:\\GOOD\\  \nEnd\n", "", "",
       "- Error  53  File not found D:\\GOOD\\  FILES.BBS\n"},
      {"record line 2 shorter than the path",
       "FileArea CUT\nL\nDesc      \nP       D:\\PROGRAMM.ING\\\nEnd\n",
       "    FileArea CUT\n        L\n        Desc      \n        P       D:\\PROGRAMM.ING\\\n"
       "    End\n\n",
       "Request path D:\\PROGRA\n", ""},
      {"record line 2 of one character", "FileArea ONE\nL\nD\nP       D:\\GOOD\\\nEnd\n",
       "    FileArea ONE\n        L\n        D\n        P       D:\\GOOD\\\n    End\n\n",
       "Request path \n", ""},
      {"two areas on the same missing directory",
       "FileArea A\nL\nD\nP       D:\\NODIR\\\nEnd\nFileArea B\nL\nD\nP       D:\\NODIR\\\nEnd\n",
       "", "",
       "* Error  76  Path not found D:\\NODIR\\FILES.BBS\n"
       "* Error  76  Path not found D:\\NODIR\\FILES.BBS\n"},
      {"a blank end of the listing", "FileDiv x\n   ", "FileDiv x\n \n", "", ""},
      {"a last line without its line end", "FileDiv x\nFileDiv y", "FileDiv x\n \nFileDiv y\n \n",
       "", ""},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run = convert(crlf(c.listing));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.read("AREA.OUT"), crlf(c.areaFile));
    EXPECT_EQ(dir.read("REQ.OUT"), crlf(c.requestFile));
    // This also shows that each run starts its log anew: the case with trailing spaces logs error
    // 53, and the next one expects an empty log in the same directory.
    EXPECT_EQ(dir.read("KELPOD3.LOG"), crlf(c.log));
  }
}

// There is no field for the log because it must be empty in each of these cases. The error number
// serves as the expected exit status too.
struct FailingCase {
  const char* name;
  std::string listing;
  int error;
  const char* message;
  std::string areaFile;
  std::string requestFile;
};

// Errors the listing causes, in the first area (no trap armed yet) and in a
// later one (trap armed): each ends the run with its own report.
TEST_F(ConversionTest, ErrorsOfTheListingEndTheRun) {
  // Put before a failing area, this one is converted first, so the error then comes with the trap
  // armed.
  const std::string good = "FileArea G\nL\nDesc            x\nP       D:\\GOOD\\\nEnd\n";
  const std::string goodBlock =
      "    FileArea G\n        L\n        Desc            x\n        P       D:\\GOOD\\\n    "
      "End\n\n";
  const FailingCase cases[] = {
      {"listing ends inside the first record", "FileArea A\nL\nD\n", 62, "Input past end of file",
       "", ""},
      {"listing ends inside a later record", good + "FileArea A\nL\nD\n", 62,
       "Input past end of file", goodBlock, "Request path D:\\GOOD\\\n"},
      {"no drive in the first record line 3", "FileArea A\nL\nD\nC:\\ only early\nEnd\n", 5,
       "Illegal function call", "", ""},
      {"no drive in a later record line 3", good + "FileArea A\nL\nD\nnothing\nEnd\n", 5,
       "Illegal function call", goodBlock, "Request path D:\\GOOD\\\n"},
      {"record line 3 of 32766 characters",
       "FileArea A\nL\nD\n" + std::string(32766, 'x') + "\nEnd\n", 6, "Overflow", "", ""},
      {"empty record line 2", good + "FileArea E\nL\n\nP       D:\\GOOD\\\nEnd\n" + good, 5,
       "Illegal function call",
       goodBlock + "    FileArea E\n        L\n        \n        P       D:\\GOOD\\\n    End\n\n",
       "Request path D:\\GOOD\\\nRequest path "},
  };
  for (const FailingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run = convert(crlf(c.listing));
    EXPECT_EQ(run.status, c.error);
    EXPECT_TRUE(endsWithFatalReport(run.output, c.message));
    // Whatever was written before the error must still be in the files after the run ends.
    EXPECT_EQ(dir.read("AREA.OUT"), crlf(c.areaFile));
    EXPECT_EQ(dir.read("REQ.OUT"), crlf(c.requestFile));
    // A fatal error is reported on the screen only.
    EXPECT_EQ(dir.read("KELPOD3.LOG"), "");
  }
}

// An error the trap's handler does not log is reported at the statement that
// raised it, whether or not an earlier area armed the trap.
TEST_F(ConversionTest, ArmedTrapKeepsThePlaceOfTheReport) {
  const std::string good = "FileArea G\nL\nDesc            x\nP       D:\\GOOD\\\nEnd\n";
  const std::string failing = "FileArea A\nL\nD\nnothing\nEnd\n";
  const std::string first = convert(crlf(failing)).output;
  const std::string later = convert(crlf(good + failing)).output;
  const auto unarmed = fatalReportAtEnd(first);
  const auto armed = fatalReportAtEnd(later);
  // Both must hold a report before they are dereferenced below, so these checks stop the test.
  ASSERT_TRUE(unarmed) << first;
  ASSERT_TRUE(armed) << later;
  EXPECT_EQ(armed->address, unarmed->address);
}

}  // namespace
}  // namespace kelpod3::e2e
