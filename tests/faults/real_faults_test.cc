// The built program under real faults of the host: a full disk (a small tmpfs
// that the test mounts when it runs as root), the device that is always full,
// a lock that another process holds, and immutable files. Each ends with its
// numbered error and report, or its log line, and loses nothing but what the
// fault itself took.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "tests/faults/bbs_scratch.h"

namespace kelpod3::e2e {
namespace {

// A tmpfs of two pages mounted on `path` while it lives.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& path) : path_(path) {
    mounted_ = geteuid() == 0 &&
               mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// A lock over a whole file, held while it lives as another program holds it.
class HeldLock {
 public:
  HeldLock(const std::string& path, short type, int command) {
    fd_ = open(path.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && fcntl(fd_, command, &lock) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The immutable attribute on a file or directory while it lives, where the
// file system and the user's rights allow it.
class Immutable {
 public:
  explicit Immutable(const std::string& path) {
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    int flags = 0;
    if (fd_ < 0 || ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return;
    flags |= FS_IMMUTABLE_FL;
    set_ = ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ~Immutable() {
    int flags = 0;
    if (set_ && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) close(fd_);
  }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  bool set() const { return set_; }

 private:
  int fd_ = -1;
  bool set_ = false;
};

TEST(RealFaultTest, FullDiskEndsWith61AndKeepsWhatTheDiskTook) {
  BbsScratch bbs;
  bbs.dir.makeDirectory("small");
  SmallDisk disk(bbs.dir.pathOf("small"));
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  bbs.list(GoodAreas(300).listing);
  // On the roomy disk first, for what the run writes in full.
  ASSERT_EQ(bbs.run().status, 0);
  const std::string areaFile = bbs.read("AREA.OUT");
  const std::string requestFile = bbs.read("REQ.OUT");

  bbs.configure("AREAS.BBS\r\nE:\\AREA.OUT\r\nREQ.OUT\r\n");
  ProgramRun full = bbs.run({"KELPOD3_DRIVE_E=" + bbs.dir.pathOf("small")});
  EXPECT_EQ(full.status, 61);
  EXPECT_TRUE(endsWithFatalReport(full.output, "Disk full"));
  const std::string taken = bbs.dir.read("small/AREA.OUT");
  EXPECT_GT(taken.size(), 0u);
  EXPECT_LT(taken.size(), areaFile.size());
  EXPECT_TRUE(areaFile.starts_with(taken));
  // The requests of the areas before the failing write-out, whole lines.
  const std::string requests = bbs.read("REQ.OUT");
  EXPECT_FALSE(requests.empty());
  EXPECT_TRUE(requests.ends_with("\r\n"));
  EXPECT_TRUE(requestFile.starts_with(requests));
  EXPECT_EQ(bbs.read("KELPOD3.LOG"), "");
}

TEST(RealFaultTest, AlwaysFullDeviceEndsWithADeviceError) {
  BbsScratch bbs;
  bbs.list(GoodAreas(3).listing);
  bbs.configure("AREAS.BBS\r\nC:\\DEV\\FULL\r\nREQ.OUT\r\n");
  ProgramRun run = bbs.run();
  EXPECT_EQ(run.status, 57);
  EXPECT_TRUE(endsWithFatalReport(run.output, "Device I/O error"));
  EXPECT_EQ(bbs.read("REQ.OUT"), "");
  EXPECT_EQ(bbs.read("KELPOD3.LOG"), "");
}

struct LockCase {
  const char* name;
  const char* file;
  short type;
  int command;
  int status;
  const char* log;  // the log of a run that goes on
};

// The program tests for classic and open-file-description locks alike; a
// read lock on an input does not stop it from reading.
TEST(RealFaultTest, LockHeldByAnotherProcess) {
  const LockCase cases[] = {
      {"write lock on the listing", "AREAS.BBS", F_WRLCK, F_SETLK, 70, nullptr},
      {"description lock on the listing", "AREAS.BBS", F_WRLCK, F_OFD_SETLK, 70, nullptr},
      {"read lock on the area file", "AREA.OUT", F_RDLCK, F_SETLK, 70, nullptr},
      {"write lock on a file list", "d/GOOD/FILES.BBS", F_WRLCK, F_SETLK, 0,
       "! Error  70  Permission denied D:\\GOOD\\FILES.BBS\r\n"},
      {"read lock on the listing", "AREAS.BBS", F_RDLCK, F_SETLK, 0, ""},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.name);
    BbsScratch bbs;
    bbs.list(GoodAreas(1).listing);
    bbs.write("AREA.OUT", "old area file");
    HeldLock lock(bbs.path(c.file), c.type, c.command);
    ASSERT_TRUE(lock.held());
    ProgramRun run = bbs.run();
    EXPECT_EQ(run.status, c.status);
    if (c.log) {
      EXPECT_EQ(bbs.read("KELPOD3.LOG"), c.log);
    } else {
      EXPECT_TRUE(endsWithFatalReport(run.output, "Permission denied"));
      EXPECT_EQ(bbs.read("AREA.OUT"), "old area file");
    }
  }
}

TEST(RealFaultTest, ImmutableOutputsEndWith75AndStayAsTheyWere) {
  for (const char* immutable : {"AREA.OUT", "KELPOD3.LOG", "."}) {
    SCOPED_TRACE(immutable);
    BbsScratch bbs;
    bbs.list(GoodAreas(1).listing);
    bbs.write("AREA.OUT", "old area file");
    bbs.write("KELPOD3.LOG", "old log");
    Immutable attribute(bbs.path(immutable));
    if (!attribute.set()) GTEST_SKIP() << "the file system or the user cannot set immutable";
    ProgramRun run = bbs.run();
    EXPECT_EQ(run.status, 75);
    EXPECT_TRUE(endsWithFatalReport(run.output, "Path/File access error"));
    EXPECT_EQ(bbs.read("AREA.OUT"), "old area file");
    EXPECT_EQ(bbs.read("KELPOD3.LOG"), "old log");
  }
}

}  // namespace
}  // namespace kelpod3::e2e
