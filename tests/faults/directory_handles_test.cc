// The built program where the directory handles it keeps could cost it
// answers: under descriptor limits that the work fits, and below a drive root
// longer than the host takes as a whole path. Every area gets the same answer
// as in a run with room to spare.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/faults/bbs_scratch.h"

namespace kelpod3::e2e {
namespace {

namespace fs = std::filesystem;

// Makes the directory `path` and enters it, one component at a time, so that
// a path longer than the host takes as a whole can be made.
void enterMade(const std::string& path) {
  fs::current_path("/");
  std::size_t start = 1;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    fs::create_directory(part);
    fs::current_path(part);
    start = end + 1;
  }
}

// Removes `path` below `top` from its deepest directory up, by short
// relative names, which a path of any length allows.
void removeFromBelow(std::string path, const std::string& top) {
  const fs::path before = fs::current_path();
  enterMade(path);
  while (path.size() > top.size()) {
    const std::size_t slash = path.rfind('/');
    fs::current_path("..");
    fs::remove_all(path.substr(slash + 1));
    path.resize(slash);
  }
  fs::current_path(before);
}

// Drive D: of volumes of areas whose names come in every case, some without a
// file list or directory, as a sysop's tree on this host holds them; made in
// the host directory `root`, and its listing.
void plantVolumes(BbsScratch& bbs, const std::string& root) {
  const fs::path before = fs::current_path();
  enterMade(root);
  std::string listing;
  for (int volume = 0; volume < 3; ++volume) {
    const std::string dosVolume = "VOL" + std::to_string(volume);
    const std::string hostVolume = volume == 0 ? dosVolume : "vol" + std::to_string(volume);
    for (int index = 0; index < 12; ++index) {
      const std::string dosArea = "AREA" + std::to_string(index);
      const fs::path directory =
          fs::path(hostVolume) / (index % 2 ? "area" + std::to_string(index) : dosArea);
      listing += listedArea(dosVolume + "_" + std::to_string(index),
                            "D:\\" + dosVolume + "\\" + dosArea + "\\");
      if (index % 6 == 5) continue;  // a missing directory
      fs::create_directories(directory);
      if (index % 6 == 4) continue;  // no file list
      std::ofstream(directory / (index % 3 ? "files.bbs" : "FILES.BBS")) << "a file list\r\n";
    }
  }
  fs::current_path(before);
  bbs.list(listing);
}

struct Outcome {
  int status;
  std::string areas;
  std::string requests;
  std::string log;
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << "status " << outcome.status << ", log:\n" << outcome.log;
  }
};

Outcome outcomeOf(const BbsScratch& bbs, const ProgramRun& run) {
  return {run.status, bbs.read("AREA.OUT"), bbs.read("REQ.OUT"), bbs.read("KELPOD3.LOG")};
}

// Descriptors beyond the standard three that the program inherits from this
// process (a test runner may leave some open) and that take low numbers.
rlim_t inheritedDescriptors() {
  rlim_t inherited = 0;
  for (int fd = 3; fd < 64; ++fd) {
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ++inherited;
  }
  return inherited;
}

// Runs the program with at most `limit` descriptors (the soft limit, which
// the program inherits).
ProgramRun runWithDescriptorLimit(const BbsScratch& bbs, rlim_t limit) {
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit lowered = saved;
  lowered.rlim_cur = limit;
  setrlimit(RLIMIT_NOFILE, &lowered);
  ProgramRun run = bbs.run();
  setrlimit(RLIMIT_NOFILE, &saved);
  return run;
}

TEST(DirectoryHandlesTest, TheOutputsAreTheSameAtEveryDescriptorLimitTheWorkFits) {
  BbsScratch bbs;
  plantVolumes(bbs, bbs.path("d"));
  const Outcome roomy = outcomeOf(bbs, bbs.run());
  ASSERT_EQ(roomy.status, 0);
  ASSERT_NE(roomy.log.find("Path not found D:\\VOL2\\AREA11\\FILES.BBS"), std::string::npos);
  // The standard streams, the waking pipe, the listing, three outputs and a
  // file list or a directory being listed: 10 at once.
  const rlim_t fits = 10 + inheritedDescriptors();
  for (rlim_t limit = fits; limit <= fits + 30; ++limit) {
    EXPECT_EQ(outcomeOf(bbs, runWithDescriptorLimit(bbs, limit)), roomy) << limit;
  }
}

// Roots just below, at and beyond the longest path the host takes whole.
TEST(DirectoryHandlesTest, ALongDriveRootGivesEveryAreaTheSameAnswer) {
  BbsScratch shallow;
  plantVolumes(shallow, shallow.path("d"));
  const Outcome expected = outcomeOf(shallow, shallow.run());
  for (const std::size_t rootLength : {4000, 4080, 4300}) {
    BbsScratch bbs;
    std::string root = bbs.path("d");
    // GCC 12 takes the insert behind "/" + std::string(...) for an overlapping
    // copy and warns (-Wrestrict) in optimised builds: a false alarm of its own.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    while (root.size() + 201 < rootLength) root += "/" + std::string(200, 'r');
    root += "/" + std::string(rootLength - root.size() - 1, 's');
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    plantVolumes(bbs, root);
    EXPECT_EQ(outcomeOf(bbs, bbs.dir.run("run", {"KELPOD3_DRIVE_D=" + root})), expected)
        << rootLength;
    removeFromBelow(root, bbs.path("d"));
  }
}

}  // namespace
}  // namespace kelpod3::e2e
