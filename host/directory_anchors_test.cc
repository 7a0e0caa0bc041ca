/*
 * Checks path anchoring against real files in a temporary tree made for each test. The tests look
 * at the returned directory and rest, and compare inode numbers to show that an anchored path
 * reaches the same file as the full one. Counts of open descriptors show how many handles are held
 * and that destruction closes them.
 */
#include "host/directory_anchors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kelpod3 {
namespace {

namespace fs = std::filesystem;

class DirectoryAnchorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so it needs a buffer it can change.
    std::string pattern = (fs::temp_directory_path() / "directory_anchors_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Makes the file `name` below the root and returns its path.
  std::string file(const std::string& name) const {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name) << name;
    return (root_ / name).string();
  }
  static ino_t inodeOf(DirectoryAnchors::Anchored anchored) {
    struct stat info {};
    // Two failed lookups compare equal at 0, so equality proves a match only beside a check for
    // nonzero.
    return fstatat(anchored.directory, anchored.rest, &info, 0) == 0 ? info.st_ino : 0;
  }
  static int openDescriptors() {
    int count = 0;
    // The iteration's own descriptor is counted too, equally in each call, so it cancels out in
    // comparisons.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
  }

  fs::path root_;
};

TEST_F(DirectoryAnchorsTest, ResolvesFromAHandleOnceADirectoryIsUsedAgain) {
  const std::string first = file("vol/a/FILES.BBS");
  const std::string second = file("vol/b/FILES.BBS");
  DirectoryAnchors anchors;

  const DirectoryAnchors::Anchored once = anchors.anchor(first, 2);
  EXPECT_EQ(once.directory, AT_FDCWD);
  EXPECT_STREQ(once.rest, first.c_str());

  const DirectoryAnchors::Anchored again = anchors.anchor(second, 2);
  EXPECT_GE(again.directory, 0);
  EXPECT_STREQ(again.rest, "b/FILES.BBS");
  EXPECT_NE(inodeOf(again), 0u);
  EXPECT_EQ(inodeOf(again), inodeOf({AT_FDCWD, second.c_str()}));

  const std::string directory = (root_ / "vol" / "a").string();
  // One level above vol/a is vol, the directory already opened at depth 2, so the handle is
  // shared.
  const DirectoryAnchors::Anchored listing = anchors.anchor(directory, 1);
  EXPECT_EQ(listing.directory, again.directory);
  EXPECT_STREQ(listing.rest, "a");
  EXPECT_EQ(inodeOf(listing), inodeOf({AT_FDCWD, directory.c_str()}));
}

TEST_F(DirectoryAnchorsTest, ShortAndOddPathsAreResolvedWhole) {
  DirectoryAnchors anchors;
  for (const std::string path : {"", "/", "/x", "/x/", "x", "relative/x"}) {
    // The second use matters, since a first use yields the whole path for any input.
    for (int use = 0; use < 2; ++use) {
      const DirectoryAnchors::Anchored anchored = anchors.anchor(path, 2);
      EXPECT_EQ(anchored.directory, AT_FDCWD) << path;
      EXPECT_STREQ(anchored.rest, path.c_str()) << path;
    }
  }
}

TEST_F(DirectoryAnchorsTest, AMissingDirectoryIsResolvedWholeEvenAfterItAppears) {
  const std::string missing = (root_ / "none" / "a" / "FILES.BBS").string();
  DirectoryAnchors anchors;
  EXPECT_EQ(anchors.anchor(missing, 2).directory, AT_FDCWD);
  EXPECT_EQ(anchors.anchor(missing, 2).directory, AT_FDCWD);
  // The second call stored the failed open in the slot, so the directory made here is not tried
  // again.
  file("none/a/FILES.BBS");
  const DirectoryAnchors::Anchored anchored = anchors.anchor(missing, 2);
  EXPECT_EQ(anchored.directory, AT_FDCWD);
  EXPECT_NE(inodeOf(anchored), 0u);
}

TEST_F(DirectoryAnchorsTest, HoldsAFewHandlesAndClosesThem) {
  const int before = openDescriptors();
  {
    DirectoryAnchors anchors;
    for (int round = 0; round < 3; ++round) {
      // Twenty volumes overrun the 8 slots, so each round finds its volumes evicted: the first
      // anchor call takes a slot, the second opens the handle.
      for (int volume = 0; volume < 20; ++volume) {
        const std::string name = "vol" + std::to_string(volume) + "/a/FILES.BBS";
        const std::string path = round == 0 ? file(name) : (root_ / name).string();
        anchors.anchor(path, 2);
        const DirectoryAnchors::Anchored anchored = anchors.anchor(path, 2);
        EXPECT_GE(anchored.directory, 0) << name;
        EXPECT_NE(inodeOf(anchored), 0u) << name;
      }
      EXPECT_LE(openDescriptors(), before + 8);
    }
  }
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace kelpod3
