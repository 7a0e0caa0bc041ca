#include "files/host_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fake/fake_host.h"
#include "files/dos_name.h"

namespace kelpod3 {
namespace {

// The length an open of `fullName` saw, or its failure.
std::string opened(FakeHost& host, HostPathMap& map, const std::string& fullName) {
  const HostResult<OpenedFile> file = map.openForReading(fullName);
  switch (file.status) {
    case HostStatus::Ok:
      break;
    case HostStatus::NotFound:
      return "missing";
    case HostStatus::NoSuchDirectory:
      return "no directory";
    case HostStatus::AccessDenied:
      return "refused";
    case HostStatus::TooManyOpen:
      return "no handle";
    case HostStatus::Exists:
    case HostStatus::IsDirectory:
    case HostStatus::Locked:
    case HostStatus::NoSpace:
    case HostStatus::DirectoryFull:
    case HostStatus::NameTooLong:
    case HostStatus::IoError:
    case HostStatus::NoResources:
    case HostStatus::NoDevice:
    case HostStatus::BrokenPipe:
    case HostStatus::Interrupted:
    case HostStatus::Stalled:
    case HostStatus::Other:
      return "failed";
  }
  host.files.closeFile(file.value.handle);
  return std::to_string(file.value.length);
}

std::string upperCaseCopy(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

Drives driveC() {
  return Drives({{'C', Drives::Drive{"/", "\\"}}});
}

// The same rule whether the names are searched once (the directory that
// holds a file) or indexed for the run (a directory that names pass through).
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
      {{"mybbsfiles", "MYBBSFIL.ES"}, "MYBBSFIL.ES", "MYBBSFIL.ES"},
      {{"mybbsfil.es", "MYBBSFILES"}, "MYBBSFIL.ES", "mybbsfil.es"},
      {{"mybbsfiles"}, "MYBBSFI.LES", ""},
      {{"mybbsfiles"}, "MYBBSFILES", "mybbsfiles"},
      {{"longname1.txt"}, "LONGNAME.TXT", ""},
      {{"readme.txt.bak"}, "README.TXT", ""},
      {{"abcdefghi.j"}, "ABCDEFGH.I.J", "abcdefghi.j"},
  };
  for (const Case& c : cases) {
    FakeHost host;
    // Each directory's file tells the directories apart by its length.
    for (std::size_t i = 0; i < c.hostNames.size(); ++i) {
      host.files.addFile("/d/" + c.hostNames[i] + "/in", std::string(i + 1, 'x'));
    }
    const Drives drives = driveC();
    HostPathMap map(host, drives);
    const HostPath found = map.lookUp("C:\\D\\" + c.component);
    const HostResult<OpenedFile> below = map.openForReading("C:\\D\\" + c.component + "\\IN");
    if (c.chosen.empty()) {
      EXPECT_EQ(found.kind, HostPathKind::NewName) << c.component;
      EXPECT_EQ(found.path, "/d/" + c.component);
      EXPECT_EQ(below.status, HostStatus::NoSuchDirectory) << c.component;
    } else {
      EXPECT_EQ(found.kind, HostPathKind::Found) << c.component;
      EXPECT_EQ(found.path, "/d/" + c.chosen) << c.component;
      ASSERT_TRUE(below.ok()) << c.component;
      const auto chosen = std::find(c.hostNames.begin(), c.hostNames.end(), c.chosen);
      EXPECT_EQ(below.value.length, chosen - c.hostNames.begin() + 1) << c.component;
      host.files.closeFile(below.value.handle);
    }
  }
}

TEST(HostPathTest, TellsMissingFileFromMissingDirectory) {
  FakeHost host;
  host.files.addFile("/home/sysop/bbs/kelpod3.cfg", "x");
  host.files.addDirectory("/data");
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

// Each file list costs one open from the handle of the directory above its
// own; the directories above are listed once for the run.
TEST(HostPathCostTest, ExactFileListsCostOneOpenFromARememberedHandle) {
  FakeHost host;
  for (int area = 0; area < 50; ++area) {
    host.files.addFile("/bbs/VOL/AREA" + std::to_string(area) + "/FILES.BBS", "list");
  }
  const Drives drives = driveC();
  HostPathMap map(host, drives);
  for (int area = 0; area < 50; ++area) {
    EXPECT_EQ(opened(host, map, "C:\\BBS\\VOL\\AREA" + std::to_string(area) + "\\FILES.BBS"), "4");
  }
  const FakeFileSystem::CallLog log = host.files.callLog();
  EXPECT_EQ(log.readingOpensFromHandle, 50);
  EXPECT_EQ(log.readingOpensByWholePath, 0);
  EXPECT_EQ(log.directoryOpens, (std::vector<std::string>{"/bbs/VOL"}));
  EXPECT_EQ(log.listings, (std::map<std::string, int>{{"/", 1}, {"/bbs", 1}, {"/bbs/VOL", 1}}));
  EXPECT_EQ(host.files.openDirectoryCount(), 1);
}

TEST(HostPathCostTest, LowerCaseAreasListEachAreaAtEachOpenAndTheirParentsOnceForTheRun) {
  FakeHost host;
  constexpr int kAreas = 200;
  for (int area = 0; area < kAreas; ++area) {
    host.files.addFile("/home/bbs/area" + std::to_string(area) + "/files.bbs", "x");
    host.files.addFile("/home/bbs/area" + std::to_string(area) + "/other.zip", "x");
  }
  const Drives drives = driveC();
  HostPathMap map(host, drives);
  for (int pass = 0; pass < 2; ++pass) {
    for (int area = 0; area < kAreas; ++area) {
      const std::string name = "area" + std::to_string(area);
      EXPECT_EQ(opened(host, map, "C:\\HOME\\BBS\\" + upperCaseCopy(name) + "\\FILES.BBS"), "1");
    }
  }
  const FakeFileSystem::CallLog log = host.files.callLog();
  EXPECT_EQ(log.listingsOf("/"), 1);
  EXPECT_EQ(log.listingsOf("/home"), 1);
  EXPECT_EQ(log.listingsOf("/home/bbs"), 1);
  EXPECT_EQ(log.listingsOf("/home/bbs/area7"), 2);
  EXPECT_EQ(log.totalListings(), 3 + 2 * kAreas);
  EXPECT_EQ(log.readingOpensFromHandle, 2 * 2 * kAreas);  // the exact name, then the one listed
}

// What a run remembers (the directories above a file list, their handles
// and listings, and the host name of the file list's directory) never hides
// a file list that is added, grown, removed or renamed: each open sees it as
// it is, whether the directory is an area's or the drive's root.
TEST(HostPathCostTest, FileListsChangedDuringTheRunAreSeenAsTheyAreFromOneDirectoryHandle) {
  for (const std::string directory : {"/bbs/vol/area", "/bbs"}) {
    FakeHost host;
    host.files.addDirectory(directory);
    const Drives drives({{'C', Drives::Drive{"/", "\\"}}, {'D', Drives::Drive{"/bbs", "\\"}}});
    HostPathMap map(host, drives);
    const std::string name = directory == "/bbs" ? "D:\\FILES.BBS" : "D:\\VOL\\AREA\\FILES.BBS";
    const std::function<void()> steps[] = {
        [] {},
        [&] { host.files.addFile(directory + "/files.bbs", "abc"); },
        [&] { host.files.addFile(directory + "/files.bbs", "abcdefgh"); },
        [&] { host.files.addFile(directory + "/FILES.BBS", "exact"); },
        [&] { host.files.remove(directory + "/FILES.BBS"); },
        [&] { host.files.remove(directory + "/files.bbs"); },
    };
    std::vector<std::string> seen;
    for (const auto& step : steps) {
      step();
      seen.push_back(opened(host, map, name));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"missing", "3", "8", "5", "8", "missing"}))
        << directory;
    EXPECT_EQ(host.files.callLog().readingOpensByWholePath, 0) << directory;
    EXPECT_EQ(host.files.callLog().directoryOpens.size(), 1u) << directory;
  }
}

// Once its parent's listing is remembered a directory that goes away is seen
// missing when its file list is listed for; one that appears is not looked for.
TEST(HostPathTest, AnAreaDirectoryRemovedDuringTheRunIsAMissingDirectory) {
  FakeHost host;
  host.files.addFile("/bbs/a/files.bbs", "abcd");
  host.files.addDirectory("/bbs/b");
  const Drives drives = driveC();
  HostPathMap map(host, drives);
  EXPECT_EQ(opened(host, map, "C:\\BBS\\A\\FILES.BBS"), "4");
  host.files.remove("/bbs/a");
  EXPECT_EQ(opened(host, map, "C:\\BBS\\A\\FILES.BBS"), "no directory");
  EXPECT_EQ(opened(host, map, "C:\\BBS\\B\\FILES.BBS"), "missing");
}

// However few handles the host allows, every open gets the same answer: the
// remembered handles stay within a quarter of the limit and are given back
// when an open finds none free.
TEST(HostPathTest, TheSameAnswersAtEveryHandleLimit) {
  auto answers = [](int limit, int heldOpen) {
    FakeHost host;
    for (int volume = 0; volume < 6; ++volume) {
      for (int area = 0; area < 4; ++area) {
        const std::string directory =
            "/bbs/vol" + std::to_string(volume) + "/area" + std::to_string(area);
        if (area == 3) continue;
        host.files.addFile(directory + (area == 1 ? "/files.bbs" : "/FILES.BBS"),
                           std::string(area + 4, 'x'));
      }
      host.files.addDirectory("/bbs/vol" + std::to_string(volume) + "/area2/sub");
    }
    host.files.maxHandles = limit;
    const Drives drives = driveC();
    HostPathMap map(host, drives);
    std::vector<FileHandle> kept;
    std::vector<std::string> seen;
    int mostDirectories = 0;
    for (int round = 0; round < 2; ++round) {
      for (int volume = 0; volume < 6; ++volume) {
        for (int area = 0; area < 4; ++area) {
          const HostResult<OpenedFile> file =
              map.openForReading("C:\\BBS\\VOL" + std::to_string(volume) + "\\AREA" +
                                 std::to_string(area) + "\\FILES.BBS");
          seen.push_back(file.ok() ? std::to_string(file.value.length)
                                   : std::to_string(static_cast<int>(file.status)));
          mostDirectories = std::max(mostDirectories, host.files.openDirectoryCount());
          // The caller holds a few files open, as the channels of a run do.
          if (file.ok()) kept.push_back(file.value.handle);
          if (static_cast<int>(kept.size()) > heldOpen) {
            host.files.closeFile(kept.front());
            kept.erase(kept.begin());
          }
        }
      }
    }
    EXPECT_LE(mostDirectories, limit / 4) << limit;
    return seen;
  };
  const std::vector<std::string> unlimited = answers(1024, 2);
  for (int limit = 6; limit <= 24; ++limit) {
    EXPECT_EQ(answers(limit, limit - 5), unlimited) << limit;
  }
}

// A drive root longer than the host takes as a whole path gives every area
// the same answer: paths are resolved from handles of directories on the way.
TEST(HostPathTest, ALongDriveRootIsReachedThroughHandles) {
  FakeHost host;
  const std::string root = "/" + std::string(40, 'r') + "/" + std::string(40, 's');
  host.files.addFile(root + "/VOL/A/FILES.BBS", "abcd");
  host.files.addFile(root + "/VOL/B/files.bbs", "abcdef");
  host.files.addDirectory(root + "/VOL/C");
  host.files.longestPath = 60;
  const Drives drives({{'C', Drives::Drive{"/", "\\"}}, {'D', Drives::Drive{root, "\\"}}});
  HostPathMap map(host, drives);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(opened(host, map, "D:\\VOL\\A\\FILES.BBS"), "4");
    EXPECT_EQ(opened(host, map, "D:\\VOL\\B\\FILES.BBS"), "6");
    EXPECT_EQ(opened(host, map, "D:\\VOL\\C\\FILES.BBS"), "missing");
    EXPECT_EQ(opened(host, map, "D:\\VOL\\D\\FILES.BBS"), "no directory");
  }
  // Outputs too: an existing file opened for writing, a new one created.
  const HostPath existing = map.lookUp("D:\\VOL\\B\\FILES.BBS");
  const HostResult<OpenedFile> written = map.openForWriting(existing);
  ASSERT_TRUE(written.ok()) << static_cast<int>(written.status);
  host.files.closeFile(written.value.handle);
  const HostPath fresh = map.lookUp("D:\\VOL\\NEW.TXT");
  ASSERT_EQ(fresh.kind, HostPathKind::NewName);
  EXPECT_EQ(map.createFile(fresh), HostStatus::Ok);
  const HostResult<OpenedFile> created = map.openForWriting(fresh);
  ASSERT_TRUE(created.ok()) << static_cast<int>(created.status);
  host.files.closeFile(created.value.handle);
  EXPECT_EQ(host.files.contents(root + "/VOL/NEW.TXT"), "");
  host.files.longestPath = 41;  // one component at a time
  HostPathMap narrower(host, drives);
  EXPECT_EQ(opened(host, narrower, "D:\\VOL\\A\\FILES.BBS"), "4");
}

TEST(HostPathCostTest, ListingsBeyondTheBudgetAreDroppedAndListedAgain) {
  FakeHost host;
  constexpr int kVolumes = 40;
  constexpr int kNamesPerVolume = 2000;
  for (int volume = 0; volume < kVolumes; ++volume) {
    const std::string directory = "/v" + std::to_string(volume);
    for (int name = 0; name < kNamesPerVolume; ++name)
      host.files.addDirectory(directory + "/e" + std::to_string(name));
    host.files.addFile(directory + "/e1/FILES.BBS", "x");
    host.files.addFile(directory + "/e2/FILES.BBS", "x");
  }
  const Drives drives = driveC();
  HostPathMap map(host, drives);
  auto openBoth = [&](int volume) {
    for (const char* area : {"E1", "E2"}) {
      const std::string name = "C:\\V" + std::to_string(volume) + "\\" + area + "\\FILES.BBS";
      EXPECT_EQ(opened(host, map, name), "1") << name;
    }
  };
  for (int volume = 0; volume < kVolumes; ++volume) openBoth(volume);
  EXPECT_EQ(host.files.callLog().listingsOf("/v0"), 1);
  for (int volume = 0; volume < kVolumes; ++volume) openBoth(volume);
  // The listings of all volumes hold far more than the budget allows.
  EXPECT_EQ(host.files.callLog().listingsOf("/v0"), 2);
}

TEST(HostPathTest, FileCreatedInCachedDirectoryIsFoundByEveryName) {
  FakeHost host;
  host.files.addFile("/bbs/area/files.bbs", "x");
  host.files.addSymlink("/link", "bbs");
  host.environment.set("KELPOD3_DRIVE_D", "/bbs");
  host.files.setCurrentDirectory("/bbs");
  const Drives drives = Drives::fromHost(host);
  HostPathMap map(host, drives);
  // Every directory of the new file's names is listed before it is created.
  for (const char* name :
       {"C:\\BBS\\AREA\\FILES.BBS", "D:\\AREA\\FILES.BBS", "C:\\LINK\\AREA\\FILES.BBS"}) {
    ASSERT_EQ(map.lookUp(name).kind, HostPathKind::Found) << name;
  }

  const HostPath fresh = map.lookUp("C:\\BBS\\KELPOD3.LOG");
  ASSERT_EQ(fresh.kind, HostPathKind::NewName);
  ASSERT_EQ(host.files.createFile(kWholePath, fresh.path), HostStatus::Ok);
  map.noteCreated();
  const std::vector<std::pair<std::string, std::string>> names = {
      {"C:\\BBS\\KELPOD3.LOG", "/bbs/KELPOD3.LOG"},
      {"D:\\KELPOD3.LOG", "/bbs/KELPOD3.LOG"},
      {"C:\\LINK\\KELPOD3.LOG", "/link/KELPOD3.LOG"},
  };
  for (const auto& [name, path] : names) {
    const HostPath again = map.lookUp(name);
    EXPECT_EQ(again.kind, HostPathKind::Found) << name;
    EXPECT_EQ(again.path, path) << name;
  }
}

TEST(HostPathTest, UnlistableDirectoryIsSearchedByExactNameOnly) {
  FakeHost host;
  host.files.addFile("/bbs/SHUT/EXACT/FILES.BBS", "1");
  host.files.addFile("/bbs/SHUT/lower/FILES.BBS", "1");
  host.files.addFile("/bbs/SHUT/files.bbs", "1");
  host.files.addFile("/bbs/SHUT/PLAIN.TXT", "1");
  host.files.setUnreadable("/bbs/SHUT");
  const Drives drives = driveC();
  HostPathMap map(host, drives);

  struct Case {
    std::string name;
    std::string answer;
  };
  // A name that is not there by its exact name may be there in another case.
  const std::vector<Case> cases = {
      {"C:\\BBS\\SHUT\\EXACT\\FILES.BBS", "1"},
      {"C:\\BBS\\SHUT\\EXACT\\NONE.TXT", "missing"},
      {"C:\\BBS\\SHUT\\FILES.BBS", "refused"},
      {"C:\\BBS\\SHUT\\LOWER\\FILES.BBS", "refused"},
      {"C:\\BBS\\SHUT\\NONE\\DEEPER\\FILES.BBS", "refused"},
      {"C:\\BBS\\NONE\\FILES.BBS", "no directory"},
      {"C:\\BBS\\SHUT\\PLAIN.TXT\\FILES.BBS", "no directory"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) EXPECT_EQ(opened(host, map, c.name), c.answer) << c.name;
  }
  const HostPath unknown = map.lookUp("C:\\BBS\\SHUT\\NEW.TXT");
  EXPECT_EQ(unknown.kind, HostPathKind::Found);
  EXPECT_EQ(unknown.path, "/bbs/SHUT/NEW.TXT");
  const HostPath below = map.lookUp("C:\\BBS\\SHUT\\LOWER\\NEW.TXT");
  EXPECT_EQ(below.kind, HostPathKind::NoDirectory);
  EXPECT_EQ(below.failure, HostStatus::AccessDenied);
}

// A listing that found no free handle says nothing about the names: it is
// not taken for a directory that cannot be listed.
TEST(HostPathTest, ListingWithoutAFreeHandleIsNotRemembered) {
  FakeHost host;
  host.files.addFile("/bbs/area/files.bbs", "1");
  const Drives drives = driveC();
  HostPathMap map(host, drives);
  host.files.maxHandles = 3;
  EXPECT_EQ(opened(host, map, "C:\\BBS\\AREA\\FILES.BBS"), "no handle");
  const HostPath blocked = map.lookUp("C:\\BBS\\AREA\\FILES.BBS");
  EXPECT_EQ(blocked.kind, HostPathKind::NoDirectory);
  EXPECT_EQ(blocked.failure, HostStatus::TooManyOpen);
  host.files.maxHandles = 1024;
  EXPECT_EQ(opened(host, map, "C:\\BBS\\AREA\\FILES.BBS"), "1");
  EXPECT_EQ(map.lookUp("C:\\BBS\\AREA\\FILES.BBS").path, "/bbs/area/files.bbs");
}

// C:'s current directory is the working directory itself: below a directory
// that can be entered but not listed, and whose host names are in lower
// case, every name in or below the working directory is found from it, as a
// relative name or as an absolute one typed with the current directory as
// its start (its long component then gets the 8.3 rule's dot), with C: the
// host's root or mapped above it. A name elsewhere below the shut directory
// is still searched by its exact name only.
TEST(HostPathTest, NamesInAndBelowTheWorkingDirectoryAreFoundFromIt) {
  for (const std::string mapping : {"", "/srv"}) {
    SCOPED_TRACE(mapping);
    FakeHost host;
    host.files.addFile("/srv/x/home711/mybbsfiles/KELPOD3.CFG", "cfg");
    host.files.addFile("/srv/x/home711/mybbsfiles/area/files.bbs", "list");
    host.files.addFile("/srv/x/home711/other/files.bbs", "other");
    host.files.setUnreadable("/srv/x/home711");
    host.files.setCurrentDirectory("/srv/x/home711/mybbsfiles");
    if (!mapping.empty()) host.environment.set("KELPOD3_DRIVE_C", mapping);
    const Drives drives = Drives::fromHost(host);
    const std::string current = "C:" + drives.currentDirectory('C');
    EXPECT_EQ(current,
              mapping.empty() ? "C:\\SRV\\X\\HOME711\\MYBBSFILES" : "C:\\X\\HOME711\\MYBBSFILES");
    HostPathMap map(host, drives);
    for (const std::string& name : {std::string("KELPOD3.CFG"), current + "\\KELPOD3.CFG"}) {
      const std::string fullName = resolveName(name, drives).fullName;
      EXPECT_EQ(opened(host, map, fullName), "3") << fullName;
    }
    EXPECT_EQ(opened(host, map, resolveName(current + "\\AREA\\FILES.BBS", drives).fullName), "4");
    EXPECT_EQ(opened(host, map, resolveName("AREA\\FILES.BBS", drives).fullName), "4");
    EXPECT_EQ(opened(host, map, resolveName("NONE.CFG", drives).fullName), "missing");
    const HostPath created = map.lookUp(resolveName("AREA.OUT", drives).fullName);
    EXPECT_EQ(created.kind, HostPathKind::NewName);
    EXPECT_EQ(created.path, "/srv/x/home711/mybbsfiles/AREA.OUT");
    EXPECT_EQ(map.createFile(created), HostStatus::Ok);
    EXPECT_TRUE(host.files.exists("/srv/x/home711/mybbsfiles/AREA.OUT"));
    EXPECT_EQ(opened(host, map, resolveName("..\\OTHER\\FILES.BBS", drives).fullName), "refused");
  }
}

}  // namespace
}  // namespace kelpod3
