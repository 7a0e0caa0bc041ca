// Whole runs over the fake host with host faults injected: a full disk, a
// refused write, cut-off or close, no free handle, another process's lock, a
// directory or a read-only file where a file should be. Each run must give
// its numbered error with the report or log line, lose nothing but what the
// fault itself lost, close every file and end with the error's status.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "conversion/driver.h"
#include "fake/fake_host.h"
#include "run/run_end.h"
#include "testing/fatal_report.h"
#include "testing/listing.h"

namespace kelpod3 {
namespace {

using test_support::areaBlock;
using test_support::endsWithFatalReport;
using test_support::GoodAreas;
using test_support::listedArea;
using test_support::requestLine;

const std::string kNoDirectoryLog = "* Error  76  Path not found D:\\NODIR\\FILES.BBS\r\n";

// The BBS: KELPOD3.CFG and the listing in /bbs, drive D: at /bbs/d with a
// good area directory.
void plantBbs(FakeHost& host, const std::string& listing) {
  host.files.addDirectory("/bbs/d/NOLIST");
  host.files.setCurrentDirectory("/bbs");
  host.environment.set("KELPOD3_DRIVE_D", "/bbs/d");
  host.files.addFile("/bbs/KELPOD3.CFG", "AREAS.BBS\r\nAREA.OUT\r\nREQ.OUT\r\n");
  host.files.addFile("/bbs/AREAS.BBS", listing);
  host.files.addFile("/bbs/d/GOOD/FILES.BBS", "good file list\r\n");
}

using Moment = std::function<bool(const FakeHost&, const Runtime&)>;

bool fromTheStart(const FakeHost&, const Runtime&) {
  return true;
}

bool isOpen(const FakeHost& host, const std::string& path) {
  const std::vector<FileHandle> handles = host.files.openHandles();
  return std::any_of(handles.begin(), handles.end(),
                     [&](FileHandle handle) { return host.files.handlePath(handle) == path; });
}

// The configuration has been read and closed: the next open is the listing's.
bool configurationRead(const FakeHost& host, const Runtime&) {
  return host.files.callLog().reads > 0 && host.files.openHandleCount() == 0;
}

// The listing is open: the next open is the area file's.
bool listingOpen(const FakeHost& host, const Runtime&) {
  return isOpen(host, "/bbs/AREAS.BBS");
}

// The outputs are open: the next open is a file list's.
bool scanBegun(const FakeHost&, const Runtime& runtime) {
  return runtime.scanBegun();
}

// When a fault strikes: it is put in at the first statement of the run at
// which `from` holds, and taken away once the error trap takes `clearedAt`,
// the error it caused, so that the files it did not strike can be closed
// with all their data; 0 keeps it to the end of the run.
struct Timing {
  Moment from = fromTheStart;
  int clearedAt = 0;
};

// One whole run with `faults` injected as `timing` says. The statement check
// asks the host for signals before every statement: the hook there is where
// the faults are put in and taken away.
int runWhole(FakeHost& host, const FakeFileSystem::Faults& faults = {}, const Timing& timing = {}) {
  Runtime runtime(host);
  Driver driver(runtime);
  bool injected = false;
  host.signals.onTake([&] {
    if (!injected && timing.from(host, runtime)) {
      host.files.faults = faults;
      injected = true;
    }
    if (runtime.trap.handling() && runtime.trap.errorNumber() == timing.clearedAt) {
      host.files.faults = FakeFileSystem::Faults{};
    }
    return 0;
  });
  const int status = runToEnd(runtime, [&] { driver.run(); });
  host.signals.onTake({});
  return status;
}

FakeFileSystem::Faults diskSpace(std::size_t bytes) {
  FakeFileSystem::Faults faults;
  faults.diskSpace = bytes;
  return faults;
}

FakeFileSystem::Faults refused(FakeFault FakeFileSystem::Faults::*call, HostStatus status,
                               int after = 0) {
  FakeFileSystem::Faults faults;
  faults.*call = {status, after};
  return faults;
}

std::string contents(const FakeHost& host, const std::string& path) {
  return host.files.contents(path).value_or("(no file)");
}

TEST(FaultInjectionTest, DiskFullAtAWriteOutClosesThatFileWithWhatItTook) {
  const GoodAreas good(12);
  FakeHost host;
  plantBbs(host, listedArea("NOD", "D:\\NODIR\\") + good.listing);
  EXPECT_EQ(runWhole(host, diskSpace(300), {.clearedAt = 61}), 61);
  EXPECT_TRUE(endsWithFatalReport(host.terminal.output(), "Disk full"));
  EXPECT_EQ(contents(host, "/bbs/AREA.OUT"), good.areaFile.substr(0, 300));
  // The requests of every area whose block was printed before the write-out.
  EXPECT_EQ(contents(host, "/bbs/REQ.OUT"), good.requestLinesWithin(512));
  EXPECT_EQ(contents(host, "/bbs/KELPOD3.LOG"), kNoDirectoryLog);
  EXPECT_EQ(host.files.openHandleCount(), 0);
}

TEST(FaultInjectionTest, DiskFullAtTheLastWriteOutIsReportedAfterTheCount) {
  const GoodAreas good(2);
  FakeHost host;
  plantBbs(host, listedArea("NOD", "D:\\NODIR\\") + good.listing);
  EXPECT_EQ(runWhole(host, diskSpace(100), {.clearedAt = 61}), 61);
  EXPECT_NE(host.terminal.output().find(" 2 File areas.\r\n\r\nDisk full in line 0"),
            std::string::npos)
      << host.terminal.output();
  EXPECT_EQ(contents(host, "/bbs/AREA.OUT"), good.areaFile.substr(0, 100));
  EXPECT_EQ(contents(host, "/bbs/REQ.OUT"), good.requestFile);
  EXPECT_EQ(contents(host, "/bbs/KELPOD3.LOG"), kNoDirectoryLog);
  EXPECT_EQ(host.files.openHandleCount(), 0);
}

// An error while the handler writes its log line ends the run with the
// report of that error.
TEST(FaultInjectionTest, DiskFullWhileLoggingEndsTheRun) {
  std::string listing;
  std::string log;
  for (int i = 10; i < 30; ++i) {
    // Appended: "..." + a temporary string sets off a false -Wrestrict in GCC 12.
    std::string path = "D:\\NOLIST\\AREA";
    path.append(std::to_string(i)).append("\\");
    listing += listedArea(std::string(1, 'M').append(std::to_string(i)), path);
    log += "* Error  76  Path not found " + path + "FILES.BBS\r\n";
  }
  FakeHost host;
  plantBbs(host, listing);
  EXPECT_EQ(runWhole(host, diskSpace(100)), 61);
  EXPECT_TRUE(endsWithFatalReport(host.terminal.output(), "Disk full"));
  EXPECT_EQ(contents(host, "/bbs/KELPOD3.LOG"), log.substr(0, 100));
  EXPECT_EQ(contents(host, "/bbs/AREA.OUT"), "");
  EXPECT_EQ(host.files.openHandleCount(), 0);
}

// A refused write leaves the channel open with its bytes waiting; they reach
// the file at its close. Only what the failing statement had still to print
// is lost.
TEST(FaultInjectionTest, RefusedWriteKeepsTheWaitingBytes) {
  const GoodAreas good(12);
  for (auto [refusal, number, message] :
       {std::tuple{HostStatus::AccessDenied, 75, "Path/File access error"},
        std::tuple{HostStatus::Locked, 70, "Permission denied"}}) {
    SCOPED_TRACE(message);
    FakeHost host;
    plantBbs(host, good.listing);
    EXPECT_EQ(
        runWhole(host, refused(&FakeFileSystem::Faults::write, refusal), {.clearedAt = number}),
        number);
    EXPECT_TRUE(endsWithFatalReport(host.terminal.output(), message));
    EXPECT_EQ(contents(host, "/bbs/AREA.OUT"), good.areaFile.substr(0, 512));
    EXPECT_EQ(contents(host, "/bbs/REQ.OUT"), good.requestLinesWithin(512));
    EXPECT_EQ(contents(host, "/bbs/KELPOD3.LOG"), "");
    EXPECT_EQ(host.files.openHandleCount(), 0);
  }
}

// A refusal that lasts: the write-out fails again at the close, which is
// reported too, and the channel is given back.
TEST(FaultInjectionTest, LastingRefusalIsReportedAgainAtTheClose) {
  std::string divisions;
  for (int i = 0; i < 40; ++i) divisions += "FileDiv  Division of the listing\r\n";
  FakeHost host;
  plantBbs(host, divisions);
  EXPECT_EQ(runWhole(host, refused(&FakeFileSystem::Faults::write, HostStatus::AccessDenied)), 75);
  const std::string report = "\r\nPath/File access error in line 0";
  const std::size_t first = host.terminal.output().find(report);
  ASSERT_NE(first, std::string::npos) << host.terminal.output();
  EXPECT_NE(host.terminal.output().find(report, first + 1), std::string::npos)
      << host.terminal.output();
  EXPECT_EQ(contents(host, "/bbs/AREA.OUT"), "");
  EXPECT_EQ(host.files.openHandleCount(), 0);
}

TEST(FaultInjectionTest, RefusedCutOffLeavesTheOldContents) {
  FakeHost host;
  plantBbs(host, listedArea("G01", "D:\\GOOD\\"));
  host.files.addFile("/bbs/AREA.OUT", "old area file");
  EXPECT_EQ(runWhole(host, refused(&FakeFileSystem::Faults::truncate, HostStatus::AccessDenied),
                     {.clearedAt = 75}),
            75);
  EXPECT_TRUE(endsWithFatalReport(host.terminal.output(), "Path/File access error"));
  EXPECT_EQ(contents(host, "/bbs/AREA.OUT"), "old area file");
  EXPECT_EQ(host.files.openHandleCount(), 0);
}

// A refused close has lost no byte: the write-out came before it.
TEST(FaultInjectionTest, RefusedCloseEndsTheRunAndLosesNothing) {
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
    FakeHost host;
    plantBbs(host, c.listing);
    EXPECT_EQ(
        runWhole(host,
                 refused(&FakeFileSystem::Faults::close, HostStatus::AccessDenied, c.closesBefore),
                 {scanBegun, 75}),
        75);
    EXPECT_TRUE(endsWithFatalReport(host.terminal.output(), "Path/File access error"));
    EXPECT_EQ(contents(host, "/bbs/AREA.OUT"), areaBlock("G01", "D:\\GOOD\\"));
    EXPECT_EQ(contents(host, "/bbs/REQ.OUT"), requestLine("D:\\GOOD\\"));
    EXPECT_EQ(contents(host, "/bbs/KELPOD3.LOG"), "");
    EXPECT_EQ(host.files.openHandleCount(), 0);
  }
}

// Faults met by the start-up: the run ends with the report and every output
// keeps its old contents.
struct StartUpFault {
  const char* name;
  std::function<void(FakeHost&)> plant;  // a file the host refuses
  FakeFileSystem::Faults faults;
  Moment from;
  int status;
  const char* message;
};

TEST(FaultInjectionTest, StartUpFaultsEndTheRunAndDestroyNothing) {
  const auto nothing = [](FakeHost&) {};
  const FakeFileSystem::Faults none;
  const StartUpFault faults[] = {
      {"no free handle for the listing", nothing,
       refused(&FakeFileSystem::Faults::open, HostStatus::TooManyOpen), configurationRead, 53,
       "File not found"},
      {"no free handle for the area file", nothing,
       refused(&FakeFileSystem::Faults::open, HostStatus::TooManyOpen), listingOpen, 67,
       "Too many files"},
      {"directory full for the request file", nothing,
       refused(&FakeFileSystem::Faults::create, HostStatus::DirectoryFull), fromTheStart, 67,
       "Too many files"},
      {"configuration read refused", nothing,
       refused(&FakeFileSystem::Faults::read, HostStatus::IoError), fromTheStart, 75,
       "Path/File access error"},
      {"listing locked by another process",
       [](FakeHost& h) { h.files.setLockedByOther("/bbs/AREAS.BBS"); }, none, fromTheStart, 70,
       "Permission denied"},
      {"area file locked by another process",
       [](FakeHost& h) { h.files.setLockedByOther("/bbs/AREA.OUT"); }, none, fromTheStart, 70,
       "Permission denied"},
      {"listing is a directory",
       [](FakeHost& h) {
         h.files.remove("/bbs/AREAS.BBS");
         h.files.addDirectory("/bbs/AREAS.BBS");
       },
       none, fromTheStart, 75, "Path/File access error"},
      {"log is a directory", [](FakeHost& h) { h.files.addDirectory("/bbs/KELPOD3.LOG"); }, none,
       fromTheStart, 75, "Path/File access error"},
      {"area file is read-only", [](FakeHost& h) { h.files.setReadOnly("/bbs/AREA.OUT"); }, none,
       fromTheStart, 75, "Path/File access error"},
      {"request file cannot be created", [](FakeHost& h) { h.files.setReadOnly("/bbs"); }, none,
       fromTheStart, 75, "Path/File access error"},
  };
  for (const StartUpFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    FakeHost host;
    plantBbs(host, listedArea("G01", "D:\\GOOD\\"));
    host.files.addFile("/bbs/AREA.OUT", "old area file");
    fault.plant(host);
    EXPECT_EQ(runWhole(host, fault.faults, {fault.from}), fault.status);
    EXPECT_TRUE(endsWithFatalReport(host.terminal.output(), fault.message));
    EXPECT_EQ(host.files.contents("/bbs/AREA.OUT"), "old area file");
    EXPECT_EQ(host.files.openHandleCount(), 0);
  }
}

// A file list that cannot be opened for a reason of its own is logged with
// its error, and the scan goes on with the next area. When a limit of the
// host kept it from being opened, the log line is the same as the failure
// table gives, a note names the reason and the count, and the status is 4.
struct FileListFault {
  const char* name;
  std::function<void(FakeHost&)> plant;
  FakeFileSystem::Faults faults;
  const char* logLine;
  int status;
  const char* note;  // empty: no note
};

TEST(FaultInjectionTest, FileListFaultsAreLoggedAndTheScanGoesOn) {
  const FakeFileSystem::Faults none;
  const FileListFault faults[] = {
      {"no free handle", [](FakeHost&) {},
       refused(&FakeFileSystem::Faults::open, HostStatus::TooManyOpen),
       "- Error  53  File not found D:\\X\\FILES.BBS", 4,
       "kelpod3: 1 area was logged because the host could not open its file list: no file "
       "descriptor was free (see ulimit -n); the outputs may lack areas that exist\n"},
      {"no memory", [](FakeHost&) {},
       refused(&FakeFileSystem::Faults::open, HostStatus::NoResources),
       "- Error  53  File not found D:\\X\\FILES.BBS", 4,
       "kelpod3: 1 area was logged because the host could not open its file list: the host had "
       "no memory for the open; the outputs may lack areas that exist\n"},
      {"an I/O error", [](FakeHost&) {},
       refused(&FakeFileSystem::Faults::open, HostStatus::IoError),
       "! Error  68  Device unavailable D:\\X\\FILES.BBS", 4,
       "kelpod3: 1 area was logged because the host could not open its file list: an "
       "input/output error; the outputs may lack areas that exist\n"},
      {"locked by another process",
       [](FakeHost& h) { h.files.setLockedByOther("/bbs/d/X/FILES.BBS"); }, none,
       "! Error  70  Permission denied D:\\X\\FILES.BBS", 0, ""},
      {"a directory",
       [](FakeHost& h) {
         h.files.remove("/bbs/d/X/FILES.BBS");
         h.files.addDirectory("/bbs/d/X/FILES.BBS");
       },
       none, "! Error  75  Path/File access error D:\\X\\FILES.BBS", 0, ""},
      {"unreadable", [](FakeHost& h) { h.files.setUnreadable("/bbs/d/X/FILES.BBS"); }, none,
       "! Error  75  Path/File access error D:\\X\\FILES.BBS", 0, ""},
      {"missing in a directory that cannot be listed",
       [](FakeHost& h) {
         h.files.remove("/bbs/d/X/FILES.BBS");
         h.files.addFile("/bbs/d/X/files.bbs", "a list\r\n");
         h.files.setUnreadable("/bbs/d/X");
       },
       none, "! Error  75  Path/File access error D:\\X\\FILES.BBS", 0, ""},
  };
  for (const FileListFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    FakeHost host;
    plantBbs(host, listedArea("X", "D:\\X\\") + listedArea("G01", "D:\\GOOD\\"));
    host.files.addFile("/bbs/d/X/FILES.BBS", "a list\r\n");
    fault.plant(host);
    // The fault is taken away once the trap takes the logged error.
    const int logged = std::stoi(fault.logLine + sizeof "- Error " - 1);
    EXPECT_EQ(runWhole(host, fault.faults, {scanBegun, logged}), fault.status);
    EXPECT_EQ(host.files.contents("/bbs/KELPOD3.LOG"), std::string(fault.logLine) + "\r\n");
    EXPECT_EQ(host.files.contents("/bbs/AREA.OUT"), areaBlock("G01", "D:\\GOOD\\"));
    EXPECT_EQ(host.files.contents("/bbs/REQ.OUT"), requestLine("D:\\GOOD\\"));
    EXPECT_EQ(host.terminal.errorOutput(), fault.note);
    EXPECT_EQ(host.files.openHandleCount(), 0);
  }
}

}  // namespace
}  // namespace kelpod3
