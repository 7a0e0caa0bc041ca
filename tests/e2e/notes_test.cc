// The notes on standard error after a run, on the built program: the file a
// fatal report is about, and LF line ends in the configuration or the
// listing. Drive C: is the scratch directory, so that DOS names are short.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/listing.h"
#include "tests/e2e/program_runner.h"

namespace kelpod3::e2e {
namespace {

const std::string kConfiguration = crlf("AREAS.BBS\nAREA.OUT\nREQ.OUT\n");

using test_support::listedArea;

struct NoteCase {
  const char* name;
  std::string configuration;  // none when empty
  std::string listing;
  int status;
  // The notes, "@" standing for the scratch directory's host path.
  std::string notes;
};

ProgramRun runCase(const Scratch& dir, const NoteCase& c) {
  if (!c.configuration.empty()) dir.write("KELPOD3.CFG", c.configuration);
  dir.write("AREAS.BBS", c.listing);
  dir.write("GOOD/FILES.BBS", "a file list\r\n");
  return dir.run(".", {"KELPOD3_DRIVE_C=" + dir.path(), "KELPOD3_DRIVE_E=/dev"});
}

std::string withPath(std::string text, const std::string& path) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
    text.replace(at, 1, path);
    at += path.size();
  }
  return text;
}

// Each case run in a scratch directory of its own: its status, and exactly
// its notes on standard error.
void expectNotes(const std::vector<NoteCase>& cases) {
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    const ProgramRun run = runCase(dir, c);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errorOutput, withPath(c.notes, dir.path()));
  }
}

TEST(NotesTest, AFatalReportIsFollowedByTheFileItIsAbout) {
  const std::string listingNote =
      "error 62 reading the area listing \"AREAS.BBS\" (C:\\AREAS.BBS, "
      "host path @/AREAS.BBS)";
  const std::vector<NoteCase> cases = {
      {"configuration missing", "", crlf("FileDiv one\n"), 53,
       "kelpod3: error 53 opening the configuration file \"KELPOD3.CFG\" (C:\\KELPOD3.CFG, host "
       "path @/KELPOD3.CFG)\n"},
      {"listing missing", crlf("NONE.BBS\nAREA.OUT\nREQ.OUT\n"), "", 53,
       "kelpod3: error 53 opening the area listing \"NONE.BBS\" (C:\\NONE.BBS, host path "
       "@/NONE.BBS)\n"},
      {"directory of an output missing", crlf("AREAS.BBS\nNODIR\\AREA.OUT\nREQ.OUT\n"),
       crlf("FileDiv one\n"), 76,
       "kelpod3: error 76 opening the area file \"NODIR\\AREA.OUT\" (C:\\NODIR\\AREA.OUT, no host "
       "path)\n"},
      {"bad name", crlf("AREAS.BBS\nAREA.OUT\nRE+Q.OUT\n"), crlf("FileDiv one\n"), 64,
       "kelpod3: error 64 opening the request file \"RE+Q.OUT\" (no valid DOS name)\n"},
      {"configuration too short", crlf("AREAS.BBS\nAREA.OUT\n"), "", 62,
       "kelpod3: error 62 reading the configuration file \"KELPOD3.CFG\" (C:\\KELPOD3.CFG, host "
       "path @/KELPOD3.CFG)\n"},
      {"item too long", kConfiguration, crlf("FileDiv one\n" + std::string(40000, 'x') + "\n"), 5,
       "kelpod3: error 5 reading the area listing \"AREAS.BBS\" (C:\\AREAS.BBS, host path "
       "@/AREAS.BBS) at line 2\n"},
      // The first area: no trap is armed yet.
      {"no path in the first area", kConfiguration,
       crlf("; areas\n\n") + listedArea("NOPATH", "nopath") + listedArea("GOOD", "C:\\GOOD\\"), 5,
       "kelpod3: error 5 reading the area listing \"AREAS.BBS\" (C:\\AREAS.BBS, host path "
       "@/AREAS.BBS) in the area \"NOPATH\" that begins at line 3\n"},
      // A later area: the trap's handler ends the run.
      {"listing ends inside an area", kConfiguration,
       crlf("FileDiv one\n") + listedArea("GOOD", "C:\\GOOD\\") + crlf("FileArea CUT\nLevel 10\n"),
       62, "kelpod3: " + listingNote + " in the area \"CUT\" that begins at line 7\n"},
      {"write refused", crlf("AREAS.BBS\nE:\\FULL\nREQ.OUT\n"), crlf("FileDiv one\n"), 57,
       "kelpod3: error 57 writing the area file \"E:\\FULL\" (E:\\FULL, host path /dev/full)\n"},
      {"no problem", kConfiguration, crlf("FileDiv one\n") + listedArea("GOOD", "C:\\GOOD\\"), 0,
       ""},
  };
  expectNotes(cases);
}

// An exclusive create that finds the name taken (here by a symbolic link to
// a missing file) is refused with 75, and the note says so instead of
// blaming a limit of the host.
TEST(NotesTest, AnOutputThatIsALinkToNothingIsRefusedWithoutBlamingTheHost) {
  Scratch dir;
  std::filesystem::create_symlink(dir.pathOf("NOWHERE"), dir.pathOf("AREA.OUT"));
  const ProgramRun run =
      runCase(dir, {"link to nothing", kConfiguration, crlf("FileDiv one\n"), 0, ""});
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(run.errorOutput,
            withPath("kelpod3: error 75 opening the area file \"AREA.OUT\" (C:\\AREA.OUT, host "
                     "path @/AREA.OUT) because the name is taken by something that cannot be "
                     "opened, such as a symbolic link to a missing file\n",
                     dir.path()));
}

// A valid name that only the current directory in front of it makes longer
// than 129 characters: the note says so and names the way out, which works.
TEST(NotesTest, ACurrentDirectoryTooLongForDosNamesIsNamedWithTheWayOut) {
  Scratch dir;
  std::string deep = "bbs";
  while (dir.pathOf(deep).size() < 132) deep.append("/").append(8, 'd');
  dir.write(deep + "/KELPOD3.CFG", kConfiguration);
  dir.write(deep + "/AREAS.BBS", crlf("FileDiv one\n"));
  std::string current = "C:" + dir.pathOf(deep);
  for (char& c : current) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  const ProgramRun tooLong = dir.run(deep);
  EXPECT_EQ(tooLong.status, 64);
  EXPECT_EQ(tooLong.errorOutput,
            "kelpod3: error 64 opening the configuration file \"KELPOD3.CFG\" (a valid name, but "
            "the current directory " +
                current +
                " in front of it makes it longer than 129 characters: KELPOD3_DRIVE_C set to a "
                "directory above the working directory shortens it)\n");
  const ProgramRun mapped = dir.run(deep, {"KELPOD3_DRIVE_C=" + dir.pathOf("bbs")});
  EXPECT_EQ(mapped.status, 0) << mapped.errorOutput;
  EXPECT_EQ(mapped.errorOutput, "");
}

// Noted once per file, after any fatal note; the command the note gives
// makes a listing that converts with its lines apart and no note.
TEST(NotesTest, LineFeedsWithoutReturnAreNotedWithHowToConvertTheFile) {
  const std::string howTo = "kelpod3: to give it CR LF line ends: sed -i 's/\\r*$/\\r/' ";
  const std::vector<NoteCase> cases = {
      {"configuration", "AREAS.BBS\nAREA.OUT\nREQ.OUT\n", crlf("FileDiv one\n"), 62,
       "kelpod3: error 62 reading the configuration file \"KELPOD3.CFG\" (C:\\KELPOD3.CFG, host "
       "path @/KELPOD3.CFG)\n"
       "kelpod3: the configuration file @/KELPOD3.CFG has line ends of LF without CR: its lines "
       "run together\n" +
           howTo + "@/KELPOD3.CFG\n"},
      {"listing", kConfiguration, "FileDiv one\nFileDiv two\n", 0,
       "kelpod3: the area listing @/AREAS.BBS has line ends of LF without CR: its lines run "
       "together\n" +
           howTo + "@/AREAS.BBS\n"},
  };
  expectNotes(cases);
  // The command of the note makes a listing that converts as its CR LF form.
  Scratch dir;
  const NoteCase lf = cases[1];
  ASSERT_EQ(runCase(dir, lf).status, 0);
  ASSERT_EQ(std::system(("sed -i 's/\\r*$/\\r/' " + dir.pathOf("AREAS.BBS")).c_str()), 0);
  const ProgramRun converted = dir.run(".", {"KELPOD3_DRIVE_C=" + dir.path()});
  EXPECT_EQ(converted.errorOutput, "");
  EXPECT_EQ(dir.read("AREA.OUT"), crlf("FileDiv one\n \nFileDiv two\n \n"));
}

}  // namespace
}  // namespace kelpod3::e2e
