/*
 * These tests check the in-memory host's file system: identity through hard links, what an open
 * reports, how links resolve, and what the call log counts. Each test builds its own FakeHost,
 * fills a tree through host.files and then makes ordinary FileSystem calls on it. readAll takes a
 * plain Host, so its reads pass through faultyFiles, while the tests' own calls go straight to
 * files; a handle opened by one is read through the other.
 */
#include "fake/fake_host.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kelpod3 {
namespace {

// Gathers pieces of at most four bytes until a read gives 0, so even "abc" needs a further read
// that finds the end. A failed read is reported and also ends the loop, which would otherwise go
// on forever on a lasting fault.
std::string readAll(Host& host, FileHandle file) {
  StreamWait wait;
  std::string bytes;
  char buffer[4];
  for (;;) {
    HostResult<std::size_t> read = host.files.readFile(file, buffer, sizeof buffer, wait);
    EXPECT_TRUE(read.ok());
    if (!read.ok() || read.value == 0) return bytes;
    bytes.append(buffer, read.value);
  }
}

TEST(FakeHostTest, HardLinkSharesIdentityAndBytes) {
  FakeHost host;
  StreamWait wait;
  host.files.addFile("/a/one.txt", "old");
  host.files.addHardLink("/a/one.txt", "/b/two.txt");
  EXPECT_EQ(host.files.pathInfo(kWholePath, "/a/one.txt").id,
            host.files.pathInfo(kWholePath, "/b/two.txt").id);

  HostResult<OpenedFile> file = host.files.openForWriting(kWholePath, "/b/two.txt");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(host.files.truncateFile(file.value.handle), HostStatus::Ok);
  EXPECT_EQ(host.files.writeFile(file.value.handle, "new", 3, wait).value, 3u);
  EXPECT_EQ(host.files.closeFile(file.value.handle), HostStatus::Ok);
  // The write named only /b/two.txt, so finding it here shows that both names lead to one node and
  // not to a copy.
  EXPECT_EQ(host.files.contents("/a/one.txt"), "new");

  // The counter-check: were one id given to every file, the equality above would hold without any
  // link.
  host.files.addFile("/a/other.txt", "x");
  EXPECT_NE(host.files.pathInfo(kWholePath, "/a/one.txt").id,
            host.files.pathInfo(kWholePath, "/a/other.txt").id);
}

TEST(FakeHostTest, OpenTellsKindIdentityAndLength) {
  FakeHost host;
  host.files.addFile("/list", "12345");
  host.files.addCharacterDevice("/dev/tty", "typed");
  HostResult<OpenedFile> file = host.files.openForReading(kWholePath, "/list");
  HostResult<OpenedFile> device = host.files.openForWriting(kWholePath, "/dev/tty");
  ASSERT_TRUE(file.ok() && device.ok());
  EXPECT_EQ(file.value.kind, FileKind::Ordinary);
  EXPECT_EQ(file.value.length, 5);
  EXPECT_EQ(file.value.id, host.files.pathInfo(kWholePath, "/list").id);
  EXPECT_EQ(device.value.kind, FileKind::Stream);
  // The device holds the five bytes "typed", yet a stream reports 0 where the ordinary file
  // reports its 5.
  EXPECT_EQ(device.value.length, 0);
}

TEST(FakeHostTest, SymlinksAreFollowedAndLoopsFail) {
  FakeHost host;
  host.files.addFile("/data/list.txt", "abc");
  host.files.addSymlink("/link", "data");
  host.files.addSymlink("/data/up", "../data/list.txt");
  host.files.addSymlink("/loop1", "/loop2");
  host.files.addSymlink("/loop2", "loop1");

  EXPECT_EQ(host.files.pathInfo(kWholePath, "/link/list.txt").id,
            host.files.pathInfo(kWholePath, "/data/list.txt").id);
  // A relative target starts at the directory holding the link: /link leads to /data, and up there
  // leads through ../data/list.txt to /data/list.txt.
  HostResult<OpenedFile> file = host.files.openForReading(kWholePath, "/link/up");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(readAll(host, file.value.handle), "abc");

  // The status depends on where the loop stands: as the last component it is NotFound, as a
  // directory on the way NoSuchDirectory.
  EXPECT_EQ(host.files.openForReading(kWholePath, "/loop1").status, HostStatus::NotFound);
  EXPECT_EQ(host.files.openForReading(kWholePath, "/loop1/x").status, HostStatus::NoSuchDirectory);
  EXPECT_EQ(host.files.pathInfo(kWholePath, "/loop1").kind, PathKind::Missing);
  // The link itself takes up the name, so creating fails although pathInfo calls the path Missing.
  EXPECT_EQ(host.files.createFile(kWholePath, "/loop1"), HostStatus::Exists);
}

// The log names each directory as the call named it from its base, so that
// a listing through a handle counts for the directory the handle stands for.
TEST(FakeHostTest, CallLogNamesOpensAndListingsByTheirPaths) {
  FakeHost host;
  host.files.addFile("/bbs/vol/area/FILES.BBS", "x");
  host.files.setCurrentDirectory("/bbs");
  HostResult<DirectoryHandle> volume = host.files.openDirectory(kWholePath, "vol");
  ASSERT_TRUE(volume.ok());
  EXPECT_FALSE(host.files.openDirectory(volume.value, "gone").ok());
  host.files.listDirectory(volume.value, ".");
  host.files.listDirectory(volume.value, "area");
  host.files.listDirectory(kWholePath, "/bbs/vol/area");
  EXPECT_TRUE(host.files.openForReading(volume.value, "area/FILES.BBS").ok());
  EXPECT_TRUE(host.files.openForReading(kWholePath, "/bbs/vol/area/FILES.BBS").ok());
  // An open for writing counts in neither reading total, which stay at one each.
  EXPECT_TRUE(host.files.openForWriting(kWholePath, "/bbs/vol/area/FILES.BBS").ok());

  const FakeFileSystem::CallLog log = host.files.callLog();
  EXPECT_EQ(log.directoryOpens, (std::vector<std::string>{"/bbs/vol", "/bbs/vol/gone"}));
  EXPECT_EQ(log.listings, (std::map<std::string, int>{{"/bbs/vol", 1}, {"/bbs/vol/area", 2}}));
  EXPECT_EQ(log.listingsOf("/bbs/vol/area"), 2);
  EXPECT_EQ(log.listingsOf("/bbs"), 0);
  EXPECT_EQ(log.totalListings(), 3);
  EXPECT_EQ(log.readingOpensFromHandle, 1);
  EXPECT_EQ(log.readingOpensByWholePath, 1);
  EXPECT_EQ(log.readingOpens(), 2);
}

}  // namespace
}  // namespace kelpod3
