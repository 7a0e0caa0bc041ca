/*
 * Checks the behaviour of FakeHost through its own interface. Each test builds a fresh host, lays
 * out files, links or devices by absolute path, and then opens them by path and works on through
 * the returned handle. Results are read back through pathInfo, contents and callLog, so what was
 * done by handle is confirmed by name. Faults are set on the host before the calls they are meant
 * to strike.
 */
#include "host/fake_host.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kelpod3 {
namespace {

// Gathers the data in pieces of up to four bytes until a read returns zero, which marks the end. A
// failed read is reported as a test failure and also ends the loop, so an error cannot make it
// spin. The handle stays open for the caller.
std::string readAll(Host& host, FileHandle file) {
  std::string bytes;
  char buffer[4];
  for (;;) {
    HostResult<std::size_t> read = host.readFile(file, buffer, sizeof buffer);
    EXPECT_TRUE(read.ok());
    if (!read.ok() || read.value == 0) return bytes;
    bytes.append(buffer, read.value);
  }
}

TEST(FakeHostTest, HardLinkSharesIdentityAndBytes) {
  FakeHost host;
  host.addFile("/a/one.txt", "old");
  host.addHardLink("/a/one.txt", "/b/two.txt");
  EXPECT_EQ(host.pathInfo("/a/one.txt").id, host.pathInfo("/b/two.txt").id);

  // The write goes through the second name and is checked through the first, so it passes only if
  // both names lead to the same bytes.
  HostResult<OpenedFile> file = host.openForWriting("/b/two.txt");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(host.truncateFile(file.value.handle), HostStatus::Ok);
  EXPECT_EQ(host.writeFile(file.value.handle, "new", 3).value, 3u);
  EXPECT_EQ(host.closeFile(file.value.handle), HostStatus::Ok);
  EXPECT_EQ(host.contents("/a/one.txt"), "new");

  host.addFile("/a/other.txt", "x");
  EXPECT_NE(host.pathInfo("/a/one.txt").id, host.pathInfo("/a/other.txt").id);
}

TEST(FakeHostTest, OpenTellsKindIdentityAndLength) {
  FakeHost host;
  host.addFile("/list", "12345");
  host.addCharacterDevice("/dev/tty", "typed");
  HostResult<OpenedFile> file = host.openForReading(kWholePath, "/list");
  HostResult<OpenedFile> device = host.openForWriting("/dev/tty");
  ASSERT_TRUE(file.ok() && device.ok());
  EXPECT_EQ(file.value.kind, FileKind::Ordinary);
  EXPECT_EQ(file.value.length, 5);
  EXPECT_EQ(file.value.id, host.pathInfo("/list").id);
  EXPECT_EQ(device.value.kind, FileKind::Stream);
  // A stream reports length 0 even though the device was set up with five characters.
  EXPECT_EQ(device.value.length, 0);
}

TEST(FakeHostTest, SymlinksAreFollowedAndLoopsFail) {
  FakeHost host;
  host.addFile("/data/list.txt", "abc");
  // A relative target starts from the directory that holds the link, so "/link" leads to "/data".
  // Opening "/link/up" therefore goes to "/data/up", then "/data/../data/list.txt", and ends at
  // "/data/list.txt".
  host.addSymlink("/link", "data");
  host.addSymlink("/data/up", "../data/list.txt");
  host.addSymlink("/loop1", "/loop2");
  host.addSymlink("/loop2", "loop1");

  EXPECT_EQ(host.pathInfo("/link/list.txt").id, host.pathInfo("/data/list.txt").id);
  HostResult<OpenedFile> file = host.openForReading(kWholePath, "/link/up");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(readAll(host, file.value.handle), "abc");

  // The answer for a loop depends on where it stands: as the last component it reads as a missing
  // file, as a directory on the way it is NoSuchDirectory.
  EXPECT_EQ(host.openForReading(kWholePath, "/loop1").status, HostStatus::NotFound);
  EXPECT_EQ(host.openForReading(kWholePath, "/loop1/x").status, HostStatus::NoSuchDirectory);
  EXPECT_EQ(host.pathInfo("/loop1").kind, PathKind::Missing);
  EXPECT_EQ(host.createFile("/loop1"), HostStatus::Other);
}

TEST(FakeHostTest, OpenFailuresTellTheirCause) {
  FakeHost host;
  host.addFile("/d/file", "x");
  host.addFile("/d/locked", "x");
  host.setLockedByOther("/d/locked");
  struct Case {
    const char* path;
    HostStatus reading;
    HostStatus writing;  // a read leaves a missing directory to the caller
  } cases[] = {
      {"/d/missing", HostStatus::NotFound, HostStatus::NotFound},
      {"/nodir/file", HostStatus::NotFound, HostStatus::NoSuchDirectory},
      {"/d/file/below", HostStatus::NoSuchDirectory, HostStatus::NoSuchDirectory},
      {"/d", HostStatus::IsDirectory, HostStatus::IsDirectory},
      {"/d/locked", HostStatus::Locked, HostStatus::Locked},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host.openForReading(kWholePath, c.path).status, c.reading) << c.path;
    EXPECT_EQ(host.openForWriting(c.path).status, c.writing) << c.path;
  }
  // Ten opens have failed by now, and none of them may leave a handle behind.
  EXPECT_EQ(host.openHandleCount(), 0);
}

TEST(FakeHostTest, DiskSpaceFaultGivesShortWrites) {
  FakeHost host;
  host.addFile("/out", "");
  // The space is used up across writes: 600 takes the first 512 bytes whole, leaves 88 for the
  // second write and nothing for the third.
  host.faults.diskSpace = 600;
  HostResult<OpenedFile> file = host.openForWriting("/out");
  ASSERT_TRUE(file.ok());
  std::string block(512, 'x');
  EXPECT_EQ(host.writeFile(file.value.handle, block.data(), block.size()).value, 512u);
  EXPECT_EQ(host.writeFile(file.value.handle, block.data(), block.size()).value, 88u);
  EXPECT_EQ(host.writeFile(file.value.handle, block.data(), block.size()).value, 0u);
  EXPECT_EQ(host.contents("/out")->size(), 600u);
  // The log keeps the sizes asked for, not the 512, 88 and 0 bytes taken.
  EXPECT_EQ(host.callLog().writeSizes, (std::vector<std::size_t>{512, 512, 512}));
}

TEST(FakeHostTest, FaultStrikesAfterItsCount) {
  FakeHost host;
  host.addFile("/out", "");
  // The number is how many writes still succeed: "a" and "b" pass, then "c" fails, and the fault
  // stays in force for "d".
  host.faults.write = {HostStatus::Locked, 2};
  HostResult<OpenedFile> file = host.openForWriting("/out");
  ASSERT_TRUE(file.ok());
  EXPECT_TRUE(host.writeFile(file.value.handle, "a", 1).ok());
  EXPECT_TRUE(host.writeFile(file.value.handle, "b", 1).ok());
  EXPECT_EQ(host.writeFile(file.value.handle, "c", 1).status, HostStatus::Locked);
  EXPECT_EQ(host.writeFile(file.value.handle, "d", 1).status, HostStatus::Locked);
  EXPECT_EQ(host.contents("/out"), "ab");
}

// The log names each directory as the call named it from its base, so that
// a listing through a handle counts for the directory the handle stands for.
TEST(FakeHostTest, CallLogNamesOpensAndListingsByTheirPaths) {
  FakeHost host;
  host.addFile("/bbs/vol/area/FILES.BBS", "x");
  host.setCurrentDirectory("/bbs");
  HostResult<DirectoryHandle> volume = host.openDirectory(kWholePath, "vol");
  ASSERT_TRUE(volume.ok());
  EXPECT_FALSE(host.openDirectory(volume.value, "gone").ok());
  host.listDirectory(volume.value, ".");
  host.listDirectory(volume.value, "area");
  host.listDirectory(kWholePath, "/bbs/vol/area");
  // With no count given, the fault strikes from the first open on. It is set after the directory
  // opens above, which need a working handle.
  host.faults.open = {HostStatus::TooManyOpen};
  EXPECT_FALSE(host.openForReading(volume.value, "area/FILES.BBS").ok());
  EXPECT_FALSE(host.openForReading(kWholePath, "/bbs/vol/area/FILES.BBS").ok());
  EXPECT_FALSE(host.openForWriting("/bbs/vol/area/FILES.BBS").ok());

  const FakeFileSystem::CallLog log = host.callLog();
  // A failed open is logged too, and the relative "vol" appears under the current directory.
  EXPECT_EQ(log.directoryOpens, (std::vector<std::string>{"/bbs/vol", "/bbs/vol/gone"}));
  EXPECT_EQ(log.listings, (std::map<std::string, int>{{"/bbs/vol", 1}, {"/bbs/vol/area", 2}}));
  EXPECT_EQ(log.listingsOf("/bbs/vol/area"), 2);
  EXPECT_EQ(log.listingsOf("/bbs"), 0);
  EXPECT_EQ(log.totalListings(), 3);
  // Refused opens still count. The open for writing belongs to neither reading counter, so the
  // total is two, not three.
  EXPECT_EQ(log.readingOpensFromHandle, 1);
  EXPECT_EQ(log.readingOpensByWholePath, 1);
  EXPECT_EQ(log.readingOpens(), 2);
}

}  // namespace
}  // namespace kelpod3
