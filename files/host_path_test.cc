#include "files/host_path.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "host/fake_host.h"

namespace kelpod3 {
namespace {

// Counts the directory listings and path queries a lookup costs.
class CountingHost : public FakeHost {
 public:
  HostResult<std::vector<std::string>> listDirectory(const std::string& path) override {
    ++listings[path];
    return FakeHost::listDirectory(path);
  }
  PathInfo pathInfo(const std::string& path) override {
    ++pathQueries;
    return FakeHost::pathInfo(path);
  }

  int listingsOf(const std::string& path) const {
    auto found = listings.find(path);
    return found == listings.end() ? 0 : found->second;
  }
  int totalListings() const {
    int total = 0;
    for (const auto& [path, count] : listings) total += count;
    return total;
  }

  std::map<std::string, int> listings;
  int pathQueries = 0;
};

std::string upperCaseCopy(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

Drives driveC() {
  return Drives({{'C', Drives::Drive{"/", "\\"}}});
}

TEST(DosFormTest, FormsOfHostNames) {
  struct Case {
    std::string hostName;
    std::string form;
  };
  const std::vector<Case> cases = {
      {"files.bbs", "FILES.BBS"},
      {"Files.Bbs", "FILES.BBS"},
      {"abcdefgh", "ABCDEFGH"},
      {"abcdefghi", "ABCDEFGH.I"},
      {"mybbsfiles", "MYBBSFIL.ES"},
      {"abcdefgh.txt", "ABCDEFGH.TXT"},
      {"ab.longext", "AB.LONGEXT"},
      {"longname1.txt", "LONGNAME.1.TXT"},
      {"a.b.c", "A.B.C"},
      {".profile", ".PROFILE"},
      {"\xe4rger9xyz", "\xe4RGER9XY.Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(dosForm(c.hostName), c.form) << c.hostName;
}

TEST(HostPathTest, ChoosesExactThenUpperCaseThenDosFormFirstInByteOrder) {
  struct Case {
    std::vector<std::string> hostNames;
    std::string component;
    std::string chosen;  // empty: none matches
  };
  const std::vector<Case> cases = {
      {{"files.bbs", "FILES.BBS", "Files.bbs"}, "FILES.BBS", "FILES.BBS"},
      {{"files.bbs", "Files.bbs", "fILES.BBS"}, "FILES.BBS", "Files.bbs"},
      {{"mybbsfiles", "mybbsfil.es"}, "MYBBSFIL.ES", "mybbsfil.es"},
      {{"mybbsfiles", "MyBbsFiles"}, "MYBBSFIL.ES", "MyBbsFiles"},
      {{"mybbsfiles"}, "MYBBSFI.LES", ""},
      {{"longname1.txt"}, "LONGNAME.TXT", ""},
      {{"readme.txt.bak"}, "README.TXT", ""},
  };
  for (const Case& c : cases) {
    CountingHost host;
    for (const std::string& name : c.hostNames) host.addFile("/d/" + name, "x");
    const Drives drives = driveC();
    HostPathMap map(host, drives);
    const HostPath found = map.lookUp("C:\\D\\" + c.component);
    if (c.chosen.empty()) {
      EXPECT_EQ(found.kind, HostPathKind::NewName) << c.component;
      EXPECT_EQ(found.path, "/d/" + c.component);
    } else {
      EXPECT_EQ(found.kind, HostPathKind::Found) << c.component;
      EXPECT_EQ(found.path, "/d/" + c.chosen) << c.component;
    }
  }
}

TEST(HostPathTest, TellsMissingFileFromMissingDirectory) {
  FakeHost host;
  host.addFile("/home/sysop/bbs/kelpod3.cfg", "x");
  host.addDirectory("/data");
  const Drives drives({{'C', Drives::Drive{"/", "\\"}}, {'D', Drives::Drive{"/data", "\\"}}});
  HostPathMap map(host, drives);

  HostPath found = map.lookUp("C:\\HOME\\SYSOP\\BBS\\KELPOD3.CFG");
  EXPECT_EQ(found.kind, HostPathKind::Found);
  EXPECT_EQ(found.path, "/home/sysop/bbs/kelpod3.cfg");

  found = map.lookUp("C:\\HOME\\SYSOP/BBS\\KELPOD3.LOG");
  EXPECT_EQ(found.kind, HostPathKind::NewName);
  EXPECT_EQ(found.path, "/home/sysop/bbs/KELPOD3.LOG");

  EXPECT_EQ(map.lookUp("D:\\NEW.TXT").path, "/data/NEW.TXT");
  EXPECT_EQ(map.lookUp("C:\\HOME\\NOBODY\\X.TXT").kind, HostPathKind::NoDirectory);
  EXPECT_EQ(map.lookUp("C:\\HOME\\SYSOP\\BBS\\KELPOD3.CFG\\X").kind, HostPathKind::NoDirectory);
  EXPECT_EQ(map.lookUp("E:\\X.TXT").kind, HostPathKind::NoDirectory);
}

TEST(HostPathTest, ExactHostNamesCostOnePathQueryAndNoListing) {
  CountingHost host;
  for (int area = 0; area < 50; ++area) {
    host.addFile("/BBS/AREA" + std::to_string(area) + "/FILES.BBS", "x");
  }
  const Drives drives = driveC();
  HostPathMap map(host, drives);
  for (int area = 0; area < 50; ++area) {
    const std::string name = "AREA" + std::to_string(area);
    const HostPath found = map.lookUp("C:\\BBS\\" + name + "\\FILES.BBS");
    EXPECT_EQ(found.path, "/BBS/" + name + "/FILES.BBS");
    ASSERT_TRUE(found.info);
    EXPECT_EQ(found.info->kind, PathKind::File);
  }
  EXPECT_EQ(host.totalListings(), 0);
  EXPECT_EQ(host.pathQueries, 50);
}

TEST(HostPathTest, LowerCaseAreasListEachAreaOnceAndTheirParentOnceForTheRun) {
  CountingHost host;
  constexpr int kAreas = 200;
  for (int area = 0; area < kAreas; ++area) {
    host.addFile("/home/bbs/area" + std::to_string(area) + "/files.bbs", "x");
    host.addFile("/home/bbs/area" + std::to_string(area) + "/other.zip", "x");
  }
  const Drives drives = driveC();
  HostPathMap map(host, drives);
  for (int pass = 0; pass < 2; ++pass) {
    for (int area = 0; area < kAreas; ++area) {
      const std::string name = "area" + std::to_string(area);
      const HostPath found = map.lookUp("C:\\HOME\\BBS\\" + upperCaseCopy(name) + "\\FILES.BBS");
      EXPECT_EQ(found.path, "/home/bbs/" + name + "/files.bbs");
    }
  }
  EXPECT_EQ(host.listingsOf("/"), 1);
  EXPECT_EQ(host.listingsOf("/home"), 1);
  EXPECT_EQ(host.listingsOf("/home/bbs"), 1);
  EXPECT_EQ(host.listingsOf("/home/bbs/area7"), 2);
  EXPECT_EQ(host.totalListings(), 3 + 2 * kAreas);
}

TEST(HostPathTest, ListingsBeyondTheBudgetAreDroppedAndListedAgain) {
  CountingHost host;
  constexpr int kVolumes = 12;
  constexpr int kNamesPerVolume = 2000;
  for (int volume = 0; volume < kVolumes; ++volume) {
    const std::string directory = "/v" + std::to_string(volume);
    for (int name = 0; name < kNamesPerVolume; ++name)
      host.addDirectory(directory + "/e" + std::to_string(name));
    host.addFile(directory + "/e1/FILES.BBS", "x");
    host.addFile(directory + "/e2/FILES.BBS", "x");
  }
  const Drives drives = driveC();
  HostPathMap map(host, drives);
  auto lookUpBoth = [&](int volume) {
    for (const char* area : {"E1", "E2"}) {
      const std::string name = "C:\\V" + std::to_string(volume) + "\\" + area + "\\FILES.BBS";
      EXPECT_EQ(map.lookUp(name).kind, HostPathKind::Found) << name;
    }
  };
  for (int volume = 0; volume < kVolumes; ++volume) lookUpBoth(volume);
  EXPECT_EQ(host.listingsOf("/v0"), 1);
  for (int volume = 0; volume < kVolumes; ++volume) lookUpBoth(volume);
  // The listings of all volumes hold far more than the budget allows.
  EXPECT_EQ(host.listingsOf("/v0"), 2);
}

TEST(HostPathTest, FileCreatedInCachedDirectoryIsFound) {
  FakeHost host;
  host.addFile("/bbs/area/files.bbs", "x");
  const Drives drives = driveC();
  HostPathMap map(host, drives);
  ASSERT_EQ(map.lookUp("C:\\BBS\\AREA\\FILES.BBS").kind, HostPathKind::Found);

  const HostPath fresh = map.lookUp("C:\\BBS\\KELPOD3.LOG");
  ASSERT_EQ(fresh.kind, HostPathKind::NewName);
  ASSERT_EQ(host.createFile(fresh.path), HostStatus::Ok);
  map.noteCreated(fresh.path);
  const HostPath again = map.lookUp("C:\\BBS\\KELPOD3.LOG");
  EXPECT_EQ(again.kind, HostPathKind::Found);
  EXPECT_EQ(again.path, "/bbs/KELPOD3.LOG");
}

TEST(HostPathTest, UnlistableDirectoryIsEnteredByExactName) {
  FakeHost host;
  host.addFile("/bbs/SECRET/LIST.TXT", "x");
  host.setUnreadable("/bbs/SECRET");
  const Drives drives = driveC();
  HostPathMap map(host, drives);

  EXPECT_EQ(map.lookUp("C:\\BBS\\SECRET\\LIST.TXT").path, "/bbs/SECRET/LIST.TXT");
  const HostPath unknown = map.lookUp("C:\\BBS\\SECRET\\NEW.TXT");
  EXPECT_EQ(unknown.kind, HostPathKind::Found);
  EXPECT_EQ(unknown.path, "/bbs/SECRET/NEW.TXT");
}

}  // namespace
}  // namespace kelpod3
