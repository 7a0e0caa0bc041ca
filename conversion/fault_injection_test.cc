// Whole runs with host faults injected into the file system: a full disk, a
// refused write, cut-off or close, no free handle, another process's lock, a
// directory or a read-only file where a file should be. Each run must give
// its numbered error with the report or log line, lose nothing but what the
// fault itself lost, close every file and end with the error's status. Every
// case runs over the fake host and over the real host's files on a scratch
// directory (with the fake's terminal, to read the screen); a planted state
// that needs file permissions, which a privileged user passes by, is planted
// on the fake alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "conversion/driver.h"
#include "fake/fake_host.h"
#include "posix/posix_host.h"
#include "run/run_end.h"
#include "testing/fatal_report.h"
#include "testing/listing.h"
#include "testing/locking_child.h"
#include "testing/scratch_directory.h"

namespace kelpod3 {
namespace {

using test_support::areaBlock;
using test_support::endsWithFatalReport;
using test_support::GoodAreas;
using test_support::listedArea;
using test_support::requestLine;

const std::string kNoDirectoryLog = "* Error  76  Path not found D:\\NODIR\\FILES.BBS\r\n";

// The BBS a run works on: KELPOD3.CFG and the listing in its working
// directory, drive D: at its folder "d" with a good area directory. Paths
// are relative to the working directory. The run's file system is
// `faulty()`, over the host's files; its terminal, signals, clock and
// environment are the fake's.
class Bbs {
 public:
  virtual ~Bbs() = default;

  virtual Host& host() = 0;
  virtual FaultInjectingFileSystem& faulty() = 0;
  FakeTerminal& terminal() { return fake_.terminal; }

  virtual void file(const std::string& path, const std::string& bytes) = 0;
  virtual void directory(const std::string& path) = 0;
  virtual void remove(const std::string& path) = 0;
  virtual void lockByOther(const std::string& path) = 0;
  // Whether a file or directory can be made read-only or unreadable here.
  virtual bool permissionsHold() const = 0;
  virtual void readOnly(const std::string& path) = 0;
  virtual void unreadable(const std::string& path) = 0;
  // The file's bytes, "(no file)" when there is none.
  virtual std::string contents(const std::string& path) const = 0;
  // The files the host holds open.
  virtual int openFiles() const = 0;

 protected:
  void plantBbs(const std::string& driveD, const std::string& listing) {
    fake_.environment.set("KELPOD3_DRIVE_D", driveD);
    directory("d/NOLIST");
    file("KELPOD3.CFG", "AREAS.BBS\r\nAREA.OUT\r\nREQ.OUT\r\n");
    file("AREAS.BBS", listing);
    file("d/GOOD/FILES.BBS", "good file list\r\n");
  }

  FakeHost fake_;
};

// The BBS in /bbs of the fake host.
class FakeBbs : public Bbs {
 public:
  explicit FakeBbs(const std::string& listing) {
    fake_.files.setCurrentDirectory("/bbs");
    plantBbs("/bbs/d", listing);
  }

  Host& host() override { return fake_; }
  FaultInjectingFileSystem& faulty() override { return fake_.faultyFiles; }
  void file(const std::string& path, const std::string& bytes) override {
    fake_.files.addFile(at(path), bytes);
  }
  void directory(const std::string& path) override { fake_.files.addDirectory(at(path)); }
  void remove(const std::string& path) override { fake_.files.remove(at(path)); }
  void lockByOther(const std::string& path) override { fake_.files.setLockedByOther(at(path)); }
  bool permissionsHold() const override { return true; }
  void readOnly(const std::string& path) override { fake_.files.setReadOnly(at(path)); }
  void unreadable(const std::string& path) override { fake_.files.setUnreadable(at(path)); }
  std::string contents(const std::string& path) const override {
    return fake_.files.contents(at(path)).value_or("(no file)");
  }
  int openFiles() const override { return fake_.files.openHandleCount(); }

 private:
  static std::string at(const std::string& path) { return path == "." ? "/bbs" : "/bbs/" + path; }
};

// The BBS in a scratch directory on real files, the process's working
// directory while it lives.
class PosixBbs : public Bbs {
 public:
  explicit PosixBbs(const std::string& listing) {
    std::filesystem::current_path(scratch_.path());
    plantBbs(scratch_.pathOf("d"), listing);
  }
  ~PosixBbs() override {
    for (const auto& [path, permissions] : withdrawn_) {
      std::filesystem::permissions(path, permissions, std::filesystem::perm_options::add);
    }
    std::filesystem::current_path(workingDirectory_);
  }

  Host& host() override { return host_; }
  FaultInjectingFileSystem& faulty() override { return faulty_; }
  void file(const std::string& path, const std::string& bytes) override {
    scratch_.write(path, bytes);
  }
  void directory(const std::string& path) override { scratch_.makeDirectory(path); }
  void remove(const std::string& path) override { std::filesystem::remove(scratch_.pathOf(path)); }
  void lockByOther(const std::string& path) override {
    lock_ = std::make_unique<test_support::LockingChild>(scratch_.pathOf(path), F_WRLCK);
    ASSERT_TRUE(lock_->locked());
  }
  // A privileged user reads and writes whatever the permissions say.
  bool permissionsHold() const override { return geteuid() != 0; }
  void readOnly(const std::string& path) override { withdraw(path, kWrite); }
  void unreadable(const std::string& path) override { withdraw(path, kRead); }
  std::string contents(const std::string& path) const override {
    return scratch_.exists(path) ? scratch_.read(path) : "(no file)";
  }
  int openFiles() const override { return static_cast<int>(faulty_.openFiles().size()); }

 private:
  const std::filesystem::path workingDirectory_ = std::filesystem::current_path();
  test_support::ScratchDirectory scratch_;
  PosixHost posix_;
  FaultInjectingFileSystem faulty_{posix_.files};
  Host host_{faulty_, fake_.terminal, fake_.signals, fake_.clock, fake_.environment};
  std::unique_ptr<test_support::LockingChild> lock_;

  static constexpr std::filesystem::perms kWrite = std::filesystem::perms::owner_write |
                                                   std::filesystem::perms::group_write |
                                                   std::filesystem::perms::others_write;
  static constexpr std::filesystem::perms kRead = std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::group_read |
                                                  std::filesystem::perms::others_read;
  // Takes `permissions` away from `path` until the BBS goes, so that the
  // scratch directory can be removed.
  void withdraw(const std::string& path, std::filesystem::perms permissions) {
    std::filesystem::permissions(scratch_.pathOf(path), permissions,
                                 std::filesystem::perm_options::remove);
    withdrawn_.emplace_back(scratch_.pathOf(path), permissions);
  }
  std::vector<std::pair<std::string, std::filesystem::perms>> withdrawn_;
};

using MakeBbs = std::function<std::unique_ptr<Bbs>(const std::string& listing)>;

using Moment = std::function<bool(Bbs&, const Runtime&)>;

bool fromTheStart(Bbs&, const Runtime&) {
  return true;
}

// The configuration has been read and closed: the next open is the listing's.
bool configurationRead(Bbs& bbs, const Runtime&) {
  return bbs.faulty().reads() > 0 && bbs.faulty().openFiles().empty();
}

// The listing is open: the next open is the area file's.
bool listingOpen(Bbs& bbs, const Runtime&) {
  const std::vector<std::string> open = bbs.faulty().openFiles();
  return std::any_of(open.begin(), open.end(),
                     [](const std::string& path) { return path.ends_with("AREAS.BBS"); });
}

// The outputs are open: the next open is a file list's.
bool scanBegun(Bbs&, const Runtime& runtime) {
  return runtime.scanBegun();
}

bool never(Bbs&, const Runtime&) {
  return false;
}

// The trap handles error `number`, or the closing of a run it ended.
Moment handling(int number) {
  return [number](Bbs&, const Runtime& runtime) {
    return runtime.trap.handling() && runtime.trap.errorNumber() == number;
  };
}

// A file list the host's limit kept from opening has been counted: the
// next open is another's.
bool hostLimitCounted(Bbs&, const Runtime& runtime) {
  return !runtime.channels.hostShortfalls().empty();
}

// When a fault strikes: it is put in at the first call of the run to the
// file system at which `from` holds, and taken away at the first at which
// `until` holds, once the error it caused is taken, so that the files it
// did not strike can be closed with all their data.
struct Timing {
  Moment from = fromTheStart;
  Moment until = never;
};

// One whole run with `faults` injected as `timing` says, by the hook the
// fault-injecting file system runs before each call.
int runWhole(Bbs& bbs, const FaultInjectingFileSystem::Faults& faults = {},
             const Timing& timing = {}) {
  Runtime runtime(bbs.host());
  Driver driver(runtime);
  FaultInjectingFileSystem& faulty = bbs.faulty();
  bool injected = false;
  faulty.beforeEachCall([&] {
    if (!injected && timing.from(bbs, runtime)) {
      faulty.faults = faults;
      injected = true;
    }
    if (injected && timing.until(bbs, runtime)) {
      faulty.faults = FaultInjectingFileSystem::Faults{};
    }
  });
  const int status = runToEnd(runtime, [&] { driver.run(); });
  faulty.beforeEachCall({});
  return status;
}

FaultInjectingFileSystem::Faults diskSpace(std::size_t bytes) {
  FaultInjectingFileSystem::Faults faults;
  faults.diskSpace = bytes;
  return faults;
}

FaultInjectingFileSystem::Faults refused(FakeFault FaultInjectingFileSystem::Faults::*call,
                                         HostStatus status, int after = 0) {
  FaultInjectingFileSystem::Faults faults;
  faults.*call = {status, after};
  return faults;
}

class FaultInjectionTest : public testing::TestWithParam<MakeBbs> {
 protected:
  std::unique_ptr<Bbs> bbs(const std::string& listing) const { return GetParam()(listing); }
};

TEST_P(FaultInjectionTest, DiskFullAtAWriteOutClosesThatFileWithWhatItTook) {
  const GoodAreas good(12);
  const std::unique_ptr<Bbs> bbs = this->bbs(listedArea("NOD", "D:\\NODIR\\") + good.listing);
  EXPECT_EQ(runWhole(*bbs, diskSpace(300), {.until = handling(61)}), 61);
  EXPECT_TRUE(endsWithFatalReport(bbs->terminal().output(), "Disk full"));
  EXPECT_EQ(bbs->contents("AREA.OUT"), good.areaFile.substr(0, 300));
  // The requests of every area whose block was printed before the write-out.
  EXPECT_EQ(bbs->contents("REQ.OUT"), good.requestLinesWithin(512));
  EXPECT_EQ(bbs->contents("KELPOD3.LOG"), kNoDirectoryLog);
  EXPECT_EQ(bbs->openFiles(), 0);
}

TEST_P(FaultInjectionTest, DiskFullAtTheLastWriteOutIsReportedAfterTheCount) {
  const GoodAreas good(2);
  const std::unique_ptr<Bbs> bbs = this->bbs(listedArea("NOD", "D:\\NODIR\\") + good.listing);
  EXPECT_EQ(runWhole(*bbs, diskSpace(100), {.until = handling(61)}), 61);
  const std::string output = bbs->terminal().output();
  EXPECT_NE(output.find(" 2 File areas.\r\n\r\nDisk full in line 0"), std::string::npos) << output;
  EXPECT_EQ(bbs->contents("AREA.OUT"), good.areaFile.substr(0, 100));
  EXPECT_EQ(bbs->contents("REQ.OUT"), good.requestFile);
  EXPECT_EQ(bbs->contents("KELPOD3.LOG"), kNoDirectoryLog);
  EXPECT_EQ(bbs->openFiles(), 0);
}

// An error while the handler writes its log line ends the run with the
// report of that error.
TEST_P(FaultInjectionTest, DiskFullWhileLoggingEndsTheRun) {
  std::string listing;
  std::string log;
  for (int i = 10; i < 30; ++i) {
    // Appended: "..." + a temporary string sets off a false -Wrestrict in GCC 12.
    std::string path = "D:\\NOLIST\\AREA";
    path.append(std::to_string(i)).append("\\");
    listing += listedArea(std::string(1, 'M').append(std::to_string(i)), path);
    log += "* Error  76  Path not found " + path + "FILES.BBS\r\n";
  }
  const std::unique_ptr<Bbs> bbs = this->bbs(listing);
  EXPECT_EQ(runWhole(*bbs, diskSpace(100)), 61);
  EXPECT_TRUE(endsWithFatalReport(bbs->terminal().output(), "Disk full"));
  EXPECT_EQ(bbs->contents("KELPOD3.LOG"), log.substr(0, 100));
  EXPECT_EQ(bbs->contents("AREA.OUT"), "");
  EXPECT_EQ(bbs->openFiles(), 0);
}

// A refused write leaves the channel open with its bytes waiting; they reach
// the file at its close. Only what the failing statement had still to print
// is lost.
TEST_P(FaultInjectionTest, RefusedWriteKeepsTheWaitingBytes) {
  const GoodAreas good(12);
  for (auto [refusal, number, message] :
       {std::tuple{HostStatus::AccessDenied, 75, "Path/File access error"},
        std::tuple{HostStatus::Locked, 70, "Permission denied"}}) {
    SCOPED_TRACE(message);
    const std::unique_ptr<Bbs> bbs = this->bbs(good.listing);
    EXPECT_EQ(runWhole(*bbs, refused(&FaultInjectingFileSystem::Faults::write, refusal),
                       {.until = handling(number)}),
              number);
    EXPECT_TRUE(endsWithFatalReport(bbs->terminal().output(), message));
    EXPECT_EQ(bbs->contents("AREA.OUT"), good.areaFile.substr(0, 512));
    EXPECT_EQ(bbs->contents("REQ.OUT"), good.requestLinesWithin(512));
    EXPECT_EQ(bbs->contents("KELPOD3.LOG"), "");
    EXPECT_EQ(bbs->openFiles(), 0);
  }
}

// A refusal that lasts: the write-out fails again at the close, which is
// reported too, and the channel is given back.
TEST_P(FaultInjectionTest, LastingRefusalIsReportedAgainAtTheClose) {
  std::string divisions;
  for (int i = 0; i < 40; ++i) divisions += "FileDiv  Division of the listing\r\n";
  const std::unique_ptr<Bbs> bbs = this->bbs(divisions);
  EXPECT_EQ(
      runWhole(*bbs, refused(&FaultInjectingFileSystem::Faults::write, HostStatus::AccessDenied)),
      75);
  const std::string report = "\r\nPath/File access error in line 0";
  const std::string output = bbs->terminal().output();
  const std::size_t first = output.find(report);
  ASSERT_NE(first, std::string::npos) << output;
  EXPECT_NE(output.find(report, first + 1), std::string::npos) << output;
  EXPECT_EQ(bbs->contents("AREA.OUT"), "");
  EXPECT_EQ(bbs->openFiles(), 0);
}

TEST_P(FaultInjectionTest, RefusedCutOffLeavesTheOldContents) {
  const std::unique_ptr<Bbs> bbs = this->bbs(listedArea("G01", "D:\\GOOD\\"));
  bbs->file("AREA.OUT", "old area file");
  EXPECT_EQ(
      runWhole(*bbs, refused(&FaultInjectingFileSystem::Faults::truncate, HostStatus::AccessDenied),
               {.until = handling(75)}),
      75);
  EXPECT_TRUE(endsWithFatalReport(bbs->terminal().output(), "Path/File access error"));
  EXPECT_EQ(bbs->contents("AREA.OUT"), "old area file");
  EXPECT_EQ(bbs->openFiles(), 0);
}

// A refused close has lost no byte: the write-out came before it.
TEST_P(FaultInjectionTest, RefusedCloseEndsTheRunAndLosesNothing) {
  const std::string first = listedArea("G01", "D:\\GOOD\\");
  struct Case {
    const char* name;
    std::string listing;
    int closesBefore;
  };
  const Case cases[] = {
      // Once the scan has begun: the file list at the top of the next pass.
      {"the file list's close", first + listedArea("G02", "D:\\GOOD\\"), 0},
      // The file list, then at the end the listing and the area file.
      {"the area file's close", first, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Bbs> bbs = this->bbs(c.listing);
    EXPECT_EQ(runWhole(*bbs,
                       refused(&FaultInjectingFileSystem::Faults::close, HostStatus::AccessDenied,
                               c.closesBefore),
                       {scanBegun, handling(75)}),
              75);
    EXPECT_TRUE(endsWithFatalReport(bbs->terminal().output(), "Path/File access error"));
    EXPECT_EQ(bbs->contents("AREA.OUT"), areaBlock("G01", "D:\\GOOD\\"));
    EXPECT_EQ(bbs->contents("REQ.OUT"), requestLine("D:\\GOOD\\"));
    EXPECT_EQ(bbs->contents("KELPOD3.LOG"), "");
    EXPECT_EQ(bbs->openFiles(), 0);
  }
}

// A state of the BBS planted before the run, and whether it needs file
// permissions to hold.
struct Plant {
  std::function<void(Bbs&)> plant = [](Bbs&) {};
  bool needsPermissions = false;
};

// Faults met by the start-up: the run ends with the report and every output
// keeps its old contents.
struct StartUpFault {
  const char* name;
  Plant plant;  // a file the host refuses
  FaultInjectingFileSystem::Faults faults;
  Moment from;
  int status;
  const char* message;
};

TEST_P(FaultInjectionTest, StartUpFaultsEndTheRunAndDestroyNothing) {
  using Faults = FaultInjectingFileSystem::Faults;
  const Plant nothing;
  const Faults none;
  const StartUpFault faults[] = {
      {"no free handle for the listing", nothing, refused(&Faults::open, HostStatus::TooManyOpen),
       configurationRead, 53, "File not found"},
      {"no free handle for the area file", nothing, refused(&Faults::open, HostStatus::TooManyOpen),
       listingOpen, 67, "Too many files"},
      {"directory full for the request file", nothing,
       refused(&Faults::create, HostStatus::DirectoryFull), fromTheStart, 67, "Too many files"},
      {"configuration read refused", nothing, refused(&Faults::read, HostStatus::IoError),
       fromTheStart, 75, "Path/File access error"},
      {"listing locked by another process",
       {[](Bbs& b) { b.lockByOther("AREAS.BBS"); }},
       none,
       fromTheStart,
       70,
       "Permission denied"},
      {"area file locked by another process",
       {[](Bbs& b) { b.lockByOther("AREA.OUT"); }},
       none,
       fromTheStart,
       70,
       "Permission denied"},
      {"listing is a directory",
       {[](Bbs& b) {
         b.remove("AREAS.BBS");
         b.directory("AREAS.BBS");
       }},
       none,
       fromTheStart,
       75,
       "Path/File access error"},
      {"log is a directory",
       {[](Bbs& b) { b.directory("KELPOD3.LOG"); }},
       none,
       fromTheStart,
       75,
       "Path/File access error"},
      {"area file is read-only",
       {[](Bbs& b) { b.readOnly("AREA.OUT"); }, true},
       none,
       fromTheStart,
       75,
       "Path/File access error"},
      {"request file cannot be created",
       {[](Bbs& b) { b.readOnly("."); }, true},
       none,
       fromTheStart,
       75,
       "Path/File access error"},
  };
  for (const StartUpFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    const std::unique_ptr<Bbs> bbs = this->bbs(listedArea("G01", "D:\\GOOD\\"));
    if (fault.plant.needsPermissions && !bbs->permissionsHold()) continue;
    bbs->file("AREA.OUT", "old area file");
    fault.plant.plant(*bbs);
    EXPECT_EQ(runWhole(*bbs, fault.faults, {fault.from}), fault.status);
    EXPECT_TRUE(endsWithFatalReport(bbs->terminal().output(), fault.message));
    EXPECT_EQ(bbs->contents("AREA.OUT"), "old area file");
    EXPECT_EQ(bbs->openFiles(), 0);
  }
}

// A file list that cannot be opened for a reason of its own is logged with
// its error, and the scan goes on with the next area. When a limit of the
// host kept it from being opened, the log line is the same as the failure
// table gives, a note names the reason and the count, and the status is 4.
struct FileListFault {
  const char* name;
  Plant plant;
  FaultInjectingFileSystem::Faults faults;
  const char* logLine;
  int status;
  const char* note;  // empty: no note
};

TEST_P(FaultInjectionTest, FileListFaultsAreLoggedAndTheScanGoesOn) {
  using Faults = FaultInjectingFileSystem::Faults;
  const Plant nothing;
  const Faults none;
  const FileListFault faults[] = {
      {"no free handle", nothing, refused(&Faults::open, HostStatus::TooManyOpen),
       "- Error  53  File not found D:\\X\\FILES.BBS", 4,
       "kelpod3: 1 area was logged because the host could not open its file list: no file "
       "descriptor was free (see ulimit -n); the outputs may lack areas that exist\n"},
      {"no memory", nothing, refused(&Faults::open, HostStatus::NoResources),
       "- Error  53  File not found D:\\X\\FILES.BBS", 4,
       "kelpod3: 1 area was logged because the host could not open its file list: the host had "
       "no memory for the open; the outputs may lack areas that exist\n"},
      {"an I/O error", nothing, refused(&Faults::open, HostStatus::IoError),
       "! Error  68  Device unavailable D:\\X\\FILES.BBS", 4,
       "kelpod3: 1 area was logged because the host could not open its file list: an "
       "input/output error; the outputs may lack areas that exist\n"},
      {"locked by another process",
       {[](Bbs& b) { b.lockByOther("d/X/FILES.BBS"); }},
       none,
       "! Error  70  Permission denied D:\\X\\FILES.BBS",
       0,
       ""},
      {"a directory",
       {[](Bbs& b) {
         b.remove("d/X/FILES.BBS");
         b.directory("d/X/FILES.BBS");
       }},
       none,
       "! Error  75  Path/File access error D:\\X\\FILES.BBS",
       0,
       ""},
      {"unreadable",
       {[](Bbs& b) { b.unreadable("d/X/FILES.BBS"); }, true},
       none,
       "! Error  75  Path/File access error D:\\X\\FILES.BBS",
       0,
       ""},
      {"missing in a directory that cannot be listed",
       {[](Bbs& b) {
          b.remove("d/X/FILES.BBS");
          b.file("d/X/files.bbs", "a list\r\n");
          b.unreadable("d/X");
        },
        true},
       none,
       "! Error  75  Path/File access error D:\\X\\FILES.BBS",
       0,
       ""},
  };
  for (const FileListFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    const std::unique_ptr<Bbs> bbs =
        this->bbs(listedArea("X", "D:\\X\\") + listedArea("G01", "D:\\GOOD\\"));
    if (fault.plant.needsPermissions && !bbs->permissionsHold()) continue;
    bbs->file("d/X/FILES.BBS", "a list\r\n");
    fault.plant.plant(*bbs);
    EXPECT_EQ(runWhole(*bbs, fault.faults, {scanBegun, hostLimitCounted}), fault.status);
    EXPECT_EQ(bbs->contents("KELPOD3.LOG"), std::string(fault.logLine) + "\r\n");
    EXPECT_EQ(bbs->contents("AREA.OUT"), areaBlock("G01", "D:\\GOOD\\"));
    EXPECT_EQ(bbs->contents("REQ.OUT"), requestLine("D:\\GOOD\\"));
    EXPECT_EQ(bbs->terminal().errorOutput(), fault.note);
    EXPECT_EQ(bbs->openFiles(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    OverEachHost, FaultInjectionTest,
    testing::Values(MakeBbs([](const std::string& listing) -> std::unique_ptr<Bbs> {
                      return std::make_unique<FakeBbs>(listing);
                    }),
                    MakeBbs([](const std::string& listing) -> std::unique_ptr<Bbs> {
                      return std::make_unique<PosixBbs>(listing);
                    })),
    [](const testing::TestParamInfo<MakeBbs>& param) {
      return param.index == 0 ? std::string("Fake") : std::string("Posix");
    });

}  // namespace
}  // namespace kelpod3
