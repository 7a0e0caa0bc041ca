/*
 * Checks how resolveName turns a DOS name into a full upper-case name or a device, or raises a
 * numbered error. The tests hand rows of NameCase and a drive table to expectResolutions, which
 * resolves each row and compares error, name and device flag. Names that must come out as devices
 * go through a loop of their own, since expectResolutions demands that no row is one. The drive
 * tables are built directly from strings, with no host or environment behind them.
 */
#include "files/dos_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/raised_error_testing.h"

namespace kelpod3 {
namespace {

using namespace std::string_literals;

// C: is in \HOME\SYSOP\BBS, D: exists at its root, no other drive exists.
Drives testDrives() {
  return Drives({{'C', {"/", "\\HOME\\SYSOP\\BBS"}}, {'D', {"/srv/d", "\\"}}});
}

struct NameCase {
  std::string name;
  std::string fullName;  // empty when an error is expected
  int error = 0;
};

void expectResolutions(const std::vector<NameCase>& cases, const Drives& drives) {
  for (const auto& c : cases) {
    SCOPED_TRACE("name: " + c.name);
    ResolvedName resolved;
    // When resolveName raises, the assignment is never reached, so `resolved` keeps its empty name
    // and error rows pass through the same three checks.
    EXPECT_EQ(raisedError([&] { resolved = resolveName(c.name, drives); }), c.error);
    EXPECT_EQ(resolved.fullName, c.fullName);
    EXPECT_FALSE(resolved.device);
  }
}

// A name without a leading separator needs its drive's current directory, so on the missing drive
// Q: it gets error 68. That lookup comes before the characters are judged: Q:*.bbs gives 68, not
// 64. Separators stay as written, either kind.
TEST(DosNameTest, NamesGetDriveAndCurrentDirectoryAndUpperCase) {
  expectResolutions(
      {
          {"kelpod3.cfg", "C:\\HOME\\SYSOP\\BBS\\KELPOD3.CFG"},
          {"c:area.lst", "C:\\HOME\\SYSOP\\BBS\\AREA.LST"},
          {"C:\\Bbs\\Files.bbs", "C:\\BBS\\FILES.BBS"},
          {"/etc/bbs/areas.bbs", "C:/ETC/BBS/AREAS.BBS"},
          {"C:\\dir/sub\\file", "C:\\DIR/SUB\\FILE"},
          {"sub dir\\a b", "C:\\HOME\\SYSOP\\BBS\\SUB DIR\\A B"},
          {"d:files.bbs", "D:\\FILES.BBS"},
          {"D:\\x\\y", "D:\\X\\Y"},
          {"C:\\", "C:\\"},
          {"C:\\a\\", "C:\\A\\"},
          {"C:", "C:\\HOME\\SYSOP\\BBS\\"},
          {"d:", "D:\\"},
          // An absolute name on a drive that does not exist resolves; finding
          // it on the host fails later.
          {"Q:\\files\\x", "Q:\\FILES\\X"},
          {"q:/x", "Q:/X"},
          {"1:\\x", "1:\\X"},
          {"", "", 52},
          {"Q:x", "", 68},
          {"q:", "", 68},
          {"Q:*.bbs", "", 68},
      },
      testDrives());
}

TEST(DosNameTest, DotComponentsAreTakenOutAndMayNotClimbAboveTheRoot) {
  expectResolutions(
      {
          {".\\x", "C:\\HOME\\SYSOP\\BBS\\X"},
          {"..\\x", "C:\\HOME\\SYSOP\\X"},
          {"..\\..\\..\\x", "C:\\X"},
          {"..\\..\\..\\..\\x", "", 64},
          {"C:\\a\\.\\b", "C:\\A\\B"},
          {"C:\\a/./b", "C:\\A/B"},
          {"C:\\a\\b\\..\\c", "C:\\A\\C"},
          {"C:\\a\\b\\../c", "C:\\A\\C"},
          {"C:\\a\\.", "C:\\A"},
          {"C:\\a\\b\\..", "C:\\A"},
          {"C:\\a\\..", "C:\\"},
          {"C:\\.", "C:\\"},
          {".", "C:\\HOME\\SYSOP\\BBS"},
          {"..", "C:\\HOME\\SYSOP"},
          {"C:\\..", "", 64},
          {"C:\\..\\x", "", 64},
          {"d:..", "", 64},
          {"d:.", "D:\\"},
          {"C:\\a\\...\\b", "", 64},
          {"C:\\....", "", 64},
          {"C:\\a\\..b", "", 64},
          {"C:\\a..b", "", 64},
          {"C:\\a.b.c", "", 64},
          {"C:\\a.b\\c.d", "C:\\A.B\\C.D"},
          {"C:\\.x", "C:\\.X"},
          {"C:\\a.\\b", "C:\\A.\\B"},
      },
      testDrives());
}

// In utilfiles.bbs the ninth character, s, has already begun the extension, so the written dot
// would be a second one and the name gets error 64. The extension has no length limit of its own,
// as a.longextension shows.
TEST(DosNameTest, NinthBaseCharacterStartsTheExtension) {
  expectResolutions(
      {
          {"C:\\mybbsfiles", "C:\\MYBBSFIL.ES"},
          {"C:\\abcdefghi\\x", "C:\\ABCDEFGH.I\\X"},
          {"C:\\abcdefgh.txt", "C:\\ABCDEFGH.TXT"},
          {"C:\\abcdefghij.txt", "", 64},
          {"C:\\files\\utilfiles.bbs", "", 64},
          {"C:\\files\\util.bbs", "C:\\FILES\\UTIL.BBS"},
          {"C:\\a.longextension", "C:\\A.LONGEXTENSION"},
          {"C:\\.abcdefghijk", "C:\\.ABCDEFGHIJK"},
      },
      testDrives());
}

TEST(DosNameTest, ForbiddenBytesAndWildcardsAreBadNames) {
  std::vector<NameCase> cases;
  // The s suffix makes this a std::string, so the loop ends before the terminating NUL, which a
  // plain char array would also visit.
  for (const char bad : "\"+,:;<=>[]|*?\t\x1F\x7F\x80\xFF"s) {
    cases.push_back({"C:\\a"s + bad + "b", "", 64});
    cases.push_back({"C:\\a.b"s + bad, "", 64});
  }
  cases.push_back({"c:d:x", "", 64});
  cases.push_back({"COM3:", "", 64});
  cases.push_back({"xPIPE:", "", 64});
  cases.push_back({"Q:\\*.x", "", 64});
  cases.push_back({"?:\\x", "", 64});
  cases.push_back({"C:\\a b~!@#\\$%^&()\\-_{}'`", "C:\\A B~!@#\\$%^&()\\-_{}'`"});
  expectResolutions(cases, testDrives());
}

TEST(DosNameTest, FullNameHoldsAtMost129CharactersCurrentDirectoryIncluded) {
  std::string deep = "C:";
  for (int i = 0; i < 14; ++i) deep += "\\AAAAAAAA";
  ASSERT_EQ(deep.size(), 128u);
  // Cuts back to C: and 13 components (119 characters) and adds a backslash, which leaves room for
  // 9. ABCDEFGHI has 9 but gains a dot after the eighth, which makes 130 and error 64.
  const std::string deep120 = deep.substr(0, 119) + "\\";
  // With "C:\HOME\SYSOP\BBS\" in front, these 111 characters make 129.
  std::string relative;
  for (int i = 0; i < 12; ++i) relative += "AAAAAAAA\\";
  relative += "ABC";
  std::string climbing = "C:\\";
  // The input grows to 283 characters but folds back to a short name: the limit counts the
  // resolved name, not the written one.
  for (int i = 0; i < 40; ++i) climbing += "abc\\..\\";

  expectResolutions(
      {
          {deep + "\\", deep + "\\"},
          {deep + "\\B", "", 64},
          {deep120 + "ABCDEFGH", deep120 + "ABCDEFGH"},
          {deep120 + "ABCDEFGHI", "", 64},
          {deep120 + "abcd.efgh", deep120 + "ABCD.EFGH"},
          {deep120 + "ABCD.EFGHI", "", 64},
          {relative, "C:\\HOME\\SYSOP\\BBS\\" + relative},
          {relative + "D", "", 64},
          {"D:" + relative + "D", "D:\\" + relative + "D"},
          {climbing + "x", "C:\\X"},
      },
      testDrives());
}

TEST(DosNameTest, LongCurrentDirectoryLeavesNoRoomForRelativeNames) {
  // C: plus these 126 characters plus the closing backslash make exactly 129, so C: alone still
  // resolves and one more character does not.
  const std::string directory = "\\" + std::string(125, 'A');
  const Drives drives({{'C', {"/", directory}}});
  expectResolutions(
      {
          {"C:", "C:" + directory + "\\"},
          {"x", "", 64},
          {"C:\\x", "C:\\X"},
      },
      drives);
  const Drives longer({{'C', {"/", directory + "A"}}});
  expectResolutions({{"C:", "", 64}}, longer);
}

TEST(DosNameTest, DeviceWordsNameDevicesInAnyCase) {
  const struct {
    const char* name;
    const char* device;
  } cases[] = {
      {"KYBD:", "KYBD:"}, {"scrn:", "SCRN:"},  {"Cons:", "CONS:"},         {"COM1:", "COM1:"},
      {"com2:", "COM2:"}, {"LPT1:", "LPT1:"},  {"lpt2:", "LPT2:"},         {"lPt3:", "LPT3:"},
      {"PIPE:", "PIPE:"}, {"CONS:*", "CONS:"}, {"com1:9600,n,8", "COM1:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // What follows the colon, be it a wildcard or line settings, raises no error and is left out
    // of the name.
    const ResolvedName resolved = resolveName(c.name, testDrives());
    EXPECT_TRUE(resolved.device);
    EXPECT_EQ(resolved.fullName, c.device);
  }
  expectResolutions(
      {{"PIPE", "C:\\HOME\\SYSOP\\BBS\\PIPE"}, {"C:PIPE", "C:\\HOME\\SYSOP\\BBS\\PIPE"}},
      testDrives());
}

}  // namespace
}  // namespace kelpod3
