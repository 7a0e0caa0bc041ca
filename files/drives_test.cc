/*
 * Checks that Drives::fromHost builds the right drive table from the environment and the working
 * directory. Each case first fills a fresh FakeHost with directories, links and variables, because
 * fromHost reads them once and the Drives it returns keeps its own strings. The tests then query
 * roots, current directories and notes, or expect NoCurrentDirectory with its exact message.
 */
#include "files/drives.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "errors/raised_error_testing.h"
#include "fake/fake_host.h"

namespace kelpod3 {
namespace {

// With no drive variable set, C: is the whole host tree, so the DOS form is the full path with
// each / turned round and the letters a to z in upper case. The byte FC is no ASCII letter and
// stays as it is.
TEST(DrivesTest, DriveCIsTheHostRootWithTheWorkingDirectoryInDosForm) {
  const struct {
    const char* workingDirectory;
    const char* dosForm;
  } cases[] = {
      {"/", "\\"},
      {"/home/sysop/bbs", "\\HOME\\SYSOP\\BBS"},
      {"/srv/Bbs2/area.old", "\\SRV\\BBS2\\AREA.OLD"},
      {"/home/m\xFCller", "\\HOME\\M\xFCLLER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.workingDirectory);
    FakeHost host;
    host.files.addDirectory(c.workingDirectory);
    host.files.setCurrentDirectory(c.workingDirectory);
    const Drives drives = Drives::fromHost(host);
    EXPECT_EQ(drives.currentDrive(), 'C');
    EXPECT_TRUE(drives.exists('C'));
    EXPECT_EQ(drives.hostRoot('C'), "/");
    EXPECT_EQ(drives.currentDirectory('C'), c.dosForm);
  }
}

TEST(DrivesTest, OtherDrivesComeOnlyFromTheirVariables) {
  FakeHost host;
  host.files.addDirectory("/home/sysop");
  host.files.setCurrentDirectory("/home/sysop");
  for (const char* root : {"/srv/dos", "/mnt/floppy"}) host.files.addDirectory(root);
  // The trailing slash is dropped from the stored root, but the lone / given to Z: below must
  // survive, which is why the stripping stops at one character.
  host.environment.set("KELPOD3_DRIVE_D", "/srv/dos/");
  host.environment.set("KELPOD3_DRIVE_A", "/mnt/floppy");
  host.environment.set("KELPOD3_DRIVE_Z", "/");
  host.environment.set("KELPOD3_DRIVE_E", "");
  const Drives drives = Drives::fromHost(host);

  EXPECT_EQ(drives.hostRoot('D'), "/srv/dos");
  EXPECT_EQ(drives.hostRoot('A'), "/mnt/floppy");
  EXPECT_EQ(drives.hostRoot('Z'), "/");
  EXPECT_EQ(drives.currentDirectory('D'), "\\");
  EXPECT_EQ(drives.hostRoot('C'), "/");
  EXPECT_EQ(drives.currentDirectory('C'), "\\HOME\\SYSOP");
  for (const char missing : {'B', 'E', 'Y'}) {
    SCOPED_TRACE(missing);
    EXPECT_FALSE(drives.exists(missing));
    // The same missing drive gives 68 when asked for its current directory and 76 when asked for
    // its root, so the error a caller sees depends on which it asks for first.
    EXPECT_EQ(raisedError([&] { drives.currentDirectory(missing); }), 68);
    EXPECT_EQ(raisedError([&] { drives.hostRoot(missing); }), 76);
  }
  EXPECT_TRUE(drives.notes().empty());
}

// Drive C: mapped: the working directory relative to its root, which must
// hold it; a root named through a symbolic link is found by its identity.
TEST(DrivesTest, MappedDriveCHasTheWorkingDirectoryBelowItsRoot) {
  // /home/sysop/ loses its slash and then equals the working directory, which gives the DOS root.
  // /link/sysop is no textual prefix of /home/sysop/bbs/deep, so the search climbs from there to
  // /home/sysop, whose identity matches, and the rest, /bbs/deep, becomes \BBS\DEEP. The stored
  // host root still goes through the link, as the variable spelled it.
  const struct {
    const char* root;
    const char* workingDirectory;
    const char* hostRoot;
    const char* dosForm;
  } cases[] = {
      {"/home/sysop", "/home/sysop/bbs", "/home/sysop", "\\BBS"},
      {"/home/sysop/", "/home/sysop", "/home/sysop", "\\"},
      {"/", "/home/sysop/bbs", "/", "\\HOME\\SYSOP\\BBS"},
      {"/link/sysop", "/home/sysop/bbs/deep", "/link/sysop", "\\BBS\\DEEP"},
      {"/link", "/home", "/link", "\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    FakeHost host;
    host.files.addDirectory("/home/sysop/bbs/deep");
    host.files.addSymlink("/link", "/home");
    host.files.setCurrentDirectory(c.workingDirectory);
    host.environment.set("KELPOD3_DRIVE_C", c.root);
    const Drives drives = Drives::fromHost(host);
    EXPECT_EQ(drives.hostRoot('C'), c.hostRoot);
    EXPECT_EQ(drives.currentDirectory('C'), c.dosForm);
    EXPECT_TRUE(drives.notes().empty());
  }
}

TEST(DrivesTest, AWorkingDirectoryOutsideAMappedDriveCIsRefused) {
  // The message must name the variable that was really set, in either spelling.
  for (const char* name : {"KELPOD3_DRIVE_C", "KELPOD3_DRIVE_c"}) {
    SCOPED_TRACE(name);
    FakeHost host;
    // This path begins with the characters of /home/sysop but is not below it. The prefix test
    // adds a / to the root first, and the climb by identity then passes /home and / without a
    // match, so the refusal follows.
    host.files.addDirectory("/home/sysopx");
    host.files.addDirectory("/home/sysop");
    host.files.setCurrentDirectory("/home/sysopx");
    host.environment.set(name, "/home/sysop");
    try {
      Drives::fromHost(host);
      ADD_FAILURE() << "no refusal";
    } catch (const NoCurrentDirectory& refusal) {
      EXPECT_EQ(std::string(refusal.what()),
                "the working directory /home/sysopx lies outside drive C:, whose root " +
                    std::string(name) + " sets to /home/sysop");
    }
  }
}

TEST(DrivesTest, ARemovedWorkingDirectoryIsRefused) {
  // The working directory is looked up before the mapping of C: is read, so the message is the
  // same with no mapping and with /home, a root that would otherwise hold it.
  for (const char* mapping : {"", "/home"}) {
    SCOPED_TRACE(mapping);
    FakeHost host;
    host.files.addDirectory("/home/sysop/bbs");
    host.files.setCurrentDirectory("/home/sysop/bbs");
    host.files.remove("/home/sysop/bbs");
    host.environment.set("KELPOD3_DRIVE_C", mapping);
    try {
      Drives::fromHost(host);
      ADD_FAILURE() << "no refusal";
    } catch (const NoCurrentDirectory& refusal) {
      EXPECT_EQ(std::string(refusal.what()),
                "the working directory cannot be found: it was removed");
    }
  }
}

// Values that cannot be a root, and lower-case names: each gets one note.
TEST(DrivesTest, UnusableAndLowerCaseVariablesGetNotes) {
  // Notes come in the order the drives are read, A to Z, not the order the variables were set: B:
  // precedes F: in the last case. Within one letter the note on the spelling comes before the one
  // on the value, as E: shows. A bad value leaves D: missing, but C: falls back to the host root.
  const struct {
    std::vector<std::pair<const char*, const char*>> variables;
    char drive;
    const char* hostRoot;  // nullptr: the drive does not exist
    std::vector<std::string> notes;
  } cases[] = {
      {{{"KELPOD3_DRIVE_D", "srv/d"}},
       'D',
       nullptr,
       {"KELPOD3_DRIVE_D=srv/d is ignored (not an absolute path): drive D: does not exist"}},
      {{{"KELPOD3_DRIVE_D", "/srv/none"}},
       'D',
       nullptr,
       {"KELPOD3_DRIVE_D=/srv/none is ignored (no such directory): drive D: does not exist"}},
      {{{"KELPOD3_DRIVE_D", "/srv/file"}},
       'D',
       nullptr,
       {"KELPOD3_DRIVE_D=/srv/file is ignored (not a directory): drive D: does not exist"}},
      {{{"KELPOD3_DRIVE_C", "/srv/none"}},
       'C',
       "/",
       {"KELPOD3_DRIVE_C=/srv/none is ignored (no such directory): drive C: is the host's root /"}},
      {{{"KELPOD3_DRIVE_d", "/srv/d"}},
       'D',
       "/srv/d",
       {"KELPOD3_DRIVE_d is read as KELPOD3_DRIVE_D (drive letters have no case)"}},
      {{{"KELPOD3_DRIVE_d", "/srv/d"}, {"KELPOD3_DRIVE_D", "/srv/d"}},
       'D',
       "/srv/d",
       {"KELPOD3_DRIVE_d is ignored: KELPOD3_DRIVE_D is set as well and wins"}},
      {{{"KELPOD3_DRIVE_d", "/srv/e"}, {"KELPOD3_DRIVE_D", "/srv/d"}},
       'D',
       "/srv/d",
       {"KELPOD3_DRIVE_d is ignored: KELPOD3_DRIVE_D is set as well and wins"}},
      {{{"KELPOD3_DRIVE_e", "nowhere"}},
       'E',
       nullptr,
       {"KELPOD3_DRIVE_e is read as KELPOD3_DRIVE_E (drive letters have no case)",
        "KELPOD3_DRIVE_e=nowhere is ignored (not an absolute path): drive E: does not exist"}},
      {{{"KELPOD3_DRIVE_f", "/srv/d"}, {"KELPOD3_DRIVE_B", "/srv/none"}},
       'F',
       "/srv/d",
       {"KELPOD3_DRIVE_B=/srv/none is ignored (no such directory): drive B: does not exist",
        "KELPOD3_DRIVE_f is read as KELPOD3_DRIVE_F (drive letters have no case)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variables.front().first + std::string("=") + c.variables.front().second);
    FakeHost host;
    host.files.addDirectory("/srv/d");
    host.files.addDirectory("/srv/e");
    host.files.addFile("/srv/file", "");
    for (const auto& [name, value] : c.variables) host.environment.set(name, value);
    const Drives drives = Drives::fromHost(host);
    EXPECT_EQ(drives.notes(), c.notes);
    EXPECT_EQ(drives.exists(c.drive), c.hostRoot != nullptr);
    // For a missing drive hostRoot would raise error 76, and there is no expected root to compare.
    if (c.hostRoot) {
      EXPECT_EQ(drives.hostRoot(c.drive), c.hostRoot);
    }
  }
}

}  // namespace
}  // namespace kelpod3
