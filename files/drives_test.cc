#include "files/drives.h"

#include <gtest/gtest.h>

#include "host/fake_host.h"
#include "errors/raised_error_testing.h"

namespace kelpod3 {
namespace {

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
    host.setCurrentDirectory(c.workingDirectory);
    const Drives drives = Drives::fromHost(host);
    EXPECT_EQ(drives.currentDrive(), 'C');
    EXPECT_TRUE(drives.exists('C'));
    EXPECT_EQ(drives.hostRoot('C'), "/");
    EXPECT_EQ(drives.currentDirectory('C'), c.dosForm);
  }
}

TEST(DrivesTest, OtherDrivesComeOnlyFromTheirVariables) {
  FakeHost host;
  host.setCurrentDirectory("/home/sysop");
  host.setEnvironment("KELPOD3_DRIVE_D", "/srv/dos/");
  host.setEnvironment("KELPOD3_DRIVE_A", "/mnt/floppy");
  host.setEnvironment("KELPOD3_DRIVE_Z", "/");
  host.setEnvironment("KELPOD3_DRIVE_E", "");
  host.setEnvironment("KELPOD3_DRIVE_f", "/srv/f");
  host.setEnvironment("KELPOD3_DRIVE_C", "/srv/c");
  const Drives drives = Drives::fromHost(host);

  EXPECT_EQ(drives.hostRoot('D'), "/srv/dos");
  EXPECT_EQ(drives.hostRoot('A'), "/mnt/floppy");
  EXPECT_EQ(drives.hostRoot('Z'), "/");
  EXPECT_EQ(drives.currentDirectory('D'), "\\");
  EXPECT_EQ(drives.hostRoot('C'), "/");
  EXPECT_EQ(drives.currentDirectory('C'), "\\HOME\\SYSOP");
  for (const char missing : {'B', 'E', 'F', 'Y'}) {
    SCOPED_TRACE(missing);
    EXPECT_FALSE(drives.exists(missing));
    EXPECT_EQ(raisedError([&] { drives.currentDirectory(missing); }), 68);
    EXPECT_EQ(raisedError([&] { drives.hostRoot(missing); }), 76);
  }
}

}  // namespace
}  // namespace kelpod3
