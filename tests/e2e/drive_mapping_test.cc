// Drive C: mapped by KELPOD3_DRIVE_C, and the notes on drive variables that
// cannot be used as they stand, on the built program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/program_runner.h"

namespace kelpod3::e2e {
namespace {

// "level_00/level_01/.../level_<count-1>"
std::string deepPath(int count) {
  std::string path;
  for (int i = 0; i < count; ++i) {
    // The zero padding keeps each component eight characters wide for counts up to 100, so
    // deepPath(14) is 14 * 8 + 13 separators = 125 characters before the scratch directory's own
    // path is added.
    path += (i ? "/level_" : "level_") + std::string(i < 10 ? "0" : "") + std::to_string(i);
  }
  return path;
}

// Makes `at` a directory the program can run in. The configuration's names have no directory part,
// so the listing and both outputs belong to the working directory; `at` need not exist, because
// Scratch::write makes it.
void writeBbs(const Scratch& dir, const std::string& at) {
  dir.write(at + "/KELPOD3.CFG", crlf("AREAS.BBS\nAREA.OUT\nREQ.OUT\n"));
  dir.write(at + "/AREAS.BBS", crlf("FileDiv  Files\n"));
}

TEST(DriveMappingTest, ADeepWorkingDirectoryWorksBelowAMappedDriveC) {
  Scratch dir;
  const std::string deep = deepPath(14);
  writeBbs(dir, deep);
  // From the host's root the names are longer than 129 characters.
  EXPECT_EQ(dir.run(deep).status, 64);

  // deepPath(11) is a leading part of deepPath(14), so the working directory lies three levels
  // below the root of C: and the configuration's DOS name shrinks to
  // C:\level_11\level_12\level_13\KELPOD3.CFG, 41 characters.
  const ProgramRun run = dir.run(deep, {"KELPOD3_DRIVE_C=" + dir.pathOf(deepPath(11))});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errorOutput, "");
  EXPECT_EQ(dir.read(deep + "/AREA.OUT"), crlf("FileDiv  Files\n \n"));
  EXPECT_TRUE(dir.exists(deep + "/KELPOD3.LOG"));
}

TEST(DriveMappingTest, AWorkingDirectoryOutsideDriveCEndsTheStartWithStatus3) {
  Scratch dir;
  dir.makeDirectory("root");
  writeBbs(dir, "bbs");
  // Old content makes it visible if the refused start were to truncate or rewrite the area file.
  dir.write("bbs/AREA.OUT", "old area file");
  // The root is a sibling of the working directory. Its value ends in a slash, which the expected
  // message leaves out.
  const ProgramRun run = dir.run("bbs", {"KELPOD3_DRIVE_C=" + dir.pathOf("root") + "/"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errorOutput, "kelpod3: the working directory " + dir.pathOf("bbs") +
                                 " lies outside drive C:, whose root KELPOD3_DRIVE_C sets to " +
                                 dir.pathOf("root") + "\n");
  EXPECT_EQ(dir.read("bbs/AREA.OUT"), "old area file");
  EXPECT_FALSE(dir.exists("bbs/KELPOD3.LOG"));
  EXPECT_FALSE(dir.exists("bbs/REQ.OUT"));
}

// The notes come on standard error after the run; standard output and the
// files are the same as without the variables.
TEST(DriveMappingTest, UnusableAndLowerCaseDriveVariablesAreNotedOnStandardError) {
  Scratch dir;
  writeBbs(dir, "bbs");
  dir.makeDirectory("e");
  dir.write("file", "");
  const ProgramRun plain = dir.run("bbs");
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(plain.errorOutput, "");
  // Read before the next run, which writes the same AREA.OUT again.
  const std::string areaFile = dir.read("bbs/AREA.OUT");

  const ProgramRun noted =
      dir.run("bbs", {"KELPOD3_DRIVE_D=relative/path", "KELPOD3_DRIVE_e=" + dir.pathOf("e"),
                      "KELPOD3_DRIVE_F=" + dir.pathOf("file"), "KELPOD3_DRIVE_g=/x",
                      "KELPOD3_DRIVE_G=" + dir.pathOf("e"), "KELPOD3_DRIVE_H=" + dir.pathOf("none"),
                      "KELPOD3_DRIVE_i=" + dir.pathOf("e"), "KELPOD3_DRIVE_I=" + dir.pathOf("e")});
  EXPECT_EQ(noted.status, 0);
  EXPECT_EQ(noted.output, plain.output);
  EXPECT_EQ(dir.read("bbs/AREA.OUT"), areaFile);
  // The match is exact, so it also fixes the order, by drive letter, and that G and I, which win,
  // get no note of their own.
  EXPECT_EQ(noted.errorOutput,
            "kelpod3: KELPOD3_DRIVE_D=relative/path is ignored (not an absolute path): drive D: "
            "does not exist\n"
            "kelpod3: KELPOD3_DRIVE_e is read as KELPOD3_DRIVE_E (drive letters have no case)\n"
            "kelpod3: KELPOD3_DRIVE_F=" +
                dir.pathOf("file") +
                " is ignored (not a directory): drive F: does not exist\n"
                "kelpod3: KELPOD3_DRIVE_g is ignored: KELPOD3_DRIVE_G is set as well and wins\n"
                "kelpod3: KELPOD3_DRIVE_H=" +
                dir.pathOf("none") +
                " is ignored (no such directory): drive H: does not exist\n"
                "kelpod3: KELPOD3_DRIVE_i is ignored: KELPOD3_DRIVE_I is set as well and wins\n");
}

}  // namespace
}  // namespace kelpod3::e2e
