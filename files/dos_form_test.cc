#include "files/dos_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/dos_name.h"

namespace kelpod3 {
namespace {

// The form a host name is matched by, and the full name that the same name
// typed in a listing resolves to where it is a valid DOS name: one rule.
TEST(DosFormTest, FormsOfHostNamesAreTheFullNamesTheyResolveTo) {
  struct Case {
    std::string hostName;
    std::string form;
    bool validDosName;
  };
  const std::vector<Case> cases = {
      {"files.bbs", "FILES.BBS", true},    {"Files.Bbs", "FILES.BBS", true},
      {"abcdefgh", "ABCDEFGH", true},      {"abcdefghi", "ABCDEFGH.I", true},
      {"mybbsfiles", "MYBBSFIL.ES", true}, {"abcdefgh.txt", "ABCDEFGH.TXT", true},
      {"ab.longext", "AB.LONGEXT", true},  {"longname1.txt", "LONGNAME.1.TXT", false},
      {"a.b.c", "A.B.C", false},           {".profile", ".PROFILE", true},
      {"rger9xyz12", "RGER9XYZ.12", true}, {"\xe4rger9xyz", "\xe4RGER9XY.Z", false},
  };
  const Drives drives({{'C', Drives::Drive{"/", "\\"}}});
  for (const Case& c : cases) {
    EXPECT_EQ(dosForm(c.hostName), c.form) << c.hostName;
    EXPECT_EQ(hasLongBase(c.hostName), c.form.size() > c.hostName.size()) << c.hostName;
    if (c.validDosName) {
      EXPECT_EQ(resolveName("\\" + c.hostName, drives).fullName, "C:\\" + c.form) << c.hostName;
    }
  }
}

}  // namespace
}  // namespace kelpod3
