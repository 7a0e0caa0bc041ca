// The fault-injecting file system over the fake's file system and over the
// real host's on a scratch directory: the same faults strike the same calls.
#include "fake/fault_injecting_file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "fake/fake_host.h"
#include "posix/posix_host.h"
#include "testing/scratch_directory.h"

namespace kelpod3 {
namespace {

// A file system with one empty file, "out", and a way to read it back.
class Below {
 public:
  virtual ~Below() = default;
  virtual FileSystem& files() = 0;
  virtual std::string outPath() const = 0;
  virtual std::string outContents() const = 0;
};

class FakeBelow : public Below {
 public:
  FakeBelow() { host_.files.addFile("/out", ""); }
  FileSystem& files() override { return host_.files; }
  std::string outPath() const override { return "/out"; }
  std::string outContents() const override { return host_.files.contents("/out").value_or("-"); }

 private:
  FakeHost host_;
};

class PosixBelow : public Below {
 public:
  PosixBelow() { scratch_.write("out", ""); }
  FileSystem& files() override { return host_.files; }
  std::string outPath() const override { return scratch_.pathOf("out"); }
  std::string outContents() const override { return scratch_.read("out"); }

 private:
  test_support::ScratchDirectory scratch_;
  PosixHost host_;
};

using MakeBelow = std::function<std::unique_ptr<Below>()>;

class FaultInjectingFileSystemTest : public testing::TestWithParam<MakeBelow> {
 protected:
  FileHandle openOut() {
    const HostResult<OpenedFile> opened = faulty_.openForWriting(kWholePath, below_->outPath());
    EXPECT_TRUE(opened.ok());
    return opened.value.handle;
  }
  HostResult<std::size_t> write(FileHandle file, const std::string& bytes) {
    return faulty_.writeFile(file, bytes.data(), bytes.size(), wait_);
  }

  std::unique_ptr<Below> below_ = GetParam()();
  FaultInjectingFileSystem faulty_{below_->files()};
  StreamWait wait_;
};

TEST_P(FaultInjectingFileSystemTest, DiskSpaceGivesShortWritesThenNone) {
  faulty_.faults.diskSpace = 600;
  const FileHandle file = openOut();
  const std::string block(512, 'x');
  EXPECT_EQ(write(file, block).value, 512u);
  EXPECT_EQ(write(file, block).value, 88u);
  EXPECT_EQ(write(file, block).value, 0u);
  EXPECT_EQ(faulty_.closeFile(file), HostStatus::Ok);
  EXPECT_EQ(below_->outContents(), std::string(600, 'x'));
}

TEST_P(FaultInjectingFileSystemTest, FaultStrikesAfterItsCountAndNeverReachesBelow) {
  faulty_.faults.write = {HostStatus::Locked, 2};
  const FileHandle file = openOut();
  EXPECT_TRUE(write(file, "a").ok());
  EXPECT_TRUE(write(file, "b").ok());
  EXPECT_EQ(write(file, "c").status, HostStatus::Locked);
  EXPECT_EQ(write(file, "d").status, HostStatus::Locked);
  EXPECT_EQ(faulty_.closeFile(file), HostStatus::Ok);
  EXPECT_EQ(below_->outContents(), "ab");
}

// A refused close still closes below: the handle is released, what was
// written is there.
TEST_P(FaultInjectingFileSystemTest, RefusedCloseReleasesTheHandleBelow) {
  faulty_.faults.close = {HostStatus::AccessDenied};
  const FileHandle file = openOut();
  EXPECT_TRUE(write(file, "kept").ok());
  EXPECT_EQ(faulty_.openFiles(), std::vector<std::string>{below_->outPath()});
  EXPECT_EQ(faulty_.closeFile(file), HostStatus::AccessDenied);
  EXPECT_TRUE(faulty_.openFiles().empty());
  EXPECT_EQ(below_->outContents(), "kept");
  // Below, the handle is gone: a second close is refused there.
  faulty_.faults = {};
  EXPECT_NE(faulty_.closeFile(file), HostStatus::Ok);
}

// The hook runs before every call: here it puts a fault in once a file is
// open and a read has passed, as a test times a fault by what a run did.
TEST_P(FaultInjectingFileSystemTest, HookTimesAFaultByWhatHasPassed) {
  faulty_.beforeEachCall([this] {
    if (faulty_.reads() > 0 && !faulty_.openFiles().empty()) {
      faulty_.faults.read = {HostStatus::IoError};
    }
  });
  const HostResult<OpenedFile> opened = faulty_.openForReading(kWholePath, below_->outPath());
  ASSERT_TRUE(opened.ok());
  char byte = 0;
  EXPECT_TRUE(faulty_.readFile(opened.value.handle, &byte, 1, wait_).ok());
  EXPECT_EQ(faulty_.reads(), 1);
  EXPECT_EQ(faulty_.readFile(opened.value.handle, &byte, 1, wait_).status, HostStatus::IoError);
  EXPECT_EQ(faulty_.reads(), 1);
  faulty_.beforeEachCall({});
  faulty_.faults = {};
  EXPECT_EQ(faulty_.closeFile(opened.value.handle), HostStatus::Ok);
}

INSTANTIATE_TEST_SUITE_P(OverEachHost, FaultInjectingFileSystemTest,
                         testing::Values(MakeBelow([] { return std::make_unique<FakeBelow>(); }),
                                         MakeBelow([] { return std::make_unique<PosixBelow>(); })),
                         [](const testing::TestParamInfo<MakeBelow>& param) {
                           return param.index == 0 ? std::string("Fake") : std::string("Posix");
                         });

}  // namespace
}  // namespace kelpod3
