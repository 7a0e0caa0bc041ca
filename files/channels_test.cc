/*
 * Drives the channels through their public calls against a fake host and checks three things: the
 * raised error number, what the host file then holds, and whether the channel and its handle were
 * released. Faults are set on the fake host between calls, so that a chosen step of an open,
 * print, read or close fails. Since prints stay in a 512-byte buffer, many tests fill it exactly
 * and let one more byte force the write-out. Other tests count the host calls to pin down the cost
 * of opens, reads and writes. Tests that add drive variables build their own channels afterwards,
 * because the drives are read at construction.
 */
#include "files/channels.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "errors/raised_error_testing.h"
#include "errors/run_error.h"
#include "fake/fake_host.h"
#include "files/channel.h"

namespace kelpod3 {
namespace {

using namespace std::string_literals;

// A host whose current directory C:\BBS is /bbs.
struct BbsHost : FakeHost {
  // The directory must be current before any channels are made on this host, since their
  // construction reads the drive table from it.
  BbsHost() {
    files.addDirectory("/bbs");
    files.setCurrentDirectory("/bbs");
  }
};

class ChannelsTest : public ::testing::Test {
 protected:
  void print(std::int16_t number, const std::string& bytes) { channels.print(number, bytes); }

  BbsHost host;
  StreamWait wait;
  // Declared last because it is built from the two members above and must be destroyed before
  // them.
  Channels channels{host, wait};
};

TEST_F(ChannelsTest, OutputCutsOldContentsOffAtItsFirstWriteOut) {
  host.files.addFile("/bbs/old.txt", "old contents");
  channels.openOutput(2, "OLD.TXT");
  print(2, "new");
  // The open alone cuts nothing, and the three bytes are still in the buffer.
  EXPECT_EQ(host.files.contents("/bbs/old.txt"), "old contents");
  channels.closeChannel(2);
  EXPECT_EQ(host.files.contents("/bbs/old.txt"), "new");

  // Without a single print the close still cuts the file, because the open left the cut pending.
  host.files.addFile("/bbs/other.txt", "old contents");
  channels.openOutput(3, "other.txt");
  channels.closeChannel(3);
  EXPECT_EQ(host.files.contents("/bbs/other.txt"), "");
}

TEST_F(ChannelsTest, UnwrittenFilesKeepTheirOldContentsWhenAskedTo) {
  host.files.addFile("/bbs/a.txt", "old a");
  host.files.addFile("/bbs/b.txt", "old b");
  channels.openOutput(2, "A.TXT");
  channels.openOutput(3, "B.TXT");
  // This file does not exist yet: the open creates it, so there are no old contents to keep and it
  // stays empty.
  channels.openOutput(5, "KELPOD3.LOG");
  // These bytes have not reached the host when the old contents are asked for, yet they count as
  // received, so B.TXT is replaced.
  print(3, "new b");
  channels.keepOldContentsOfUnwrittenFiles();
  channels.closeAll();
  EXPECT_EQ(host.files.contents("/bbs/a.txt"), "old a");
  EXPECT_EQ(host.files.contents("/bbs/b.txt"), "new b");
  EXPECT_EQ(host.files.contents("/bbs/KELPOD3.LOG"), "");
}

TEST_F(ChannelsTest, FileLengthCountsEveryByte) {
  host.files.addFile("/bbs/three.bbs", "abc");
  host.files.addFile("/bbs/eof.bbs", "\x1a");
  // Byte 26 ends the data for the reader but not the length: 3 bytes for the first line, 1 for the
  // mark and 4 behind it make 8.
  host.files.addFile("/bbs/tail.bbs", "a\r\n\x1atail");
  channels.openInput(1, "THREE.BBS");
  channels.openInput(2, "EOF.BBS");
  channels.openInput(3, "TAIL.BBS");
  EXPECT_EQ(channels.fileLength(1), 3);
  EXPECT_EQ(channels.fileLength(2), 1);
  EXPECT_TRUE(channels.atEnd(2));
  EXPECT_EQ(channels.readLine(3).bytes(), "a");
  EXPECT_TRUE(channels.atEnd(3));
  EXPECT_EQ(channels.fileLength(3), 8);

  host.files.addFile("/bbs/out.txt", "much older text");
  channels.openOutput(4, "OUT.TXT");
  print(4, "12345");
  // The length query writes the buffer out first, which also cuts the 15 old bytes; otherwise the
  // answer would be 15 instead of 5.
  EXPECT_EQ(channels.fileLength(4), 5);
}

// A length asked before the first read is the one the open saw, with no call
// to the host; once the channel has been read, the host is asked afresh.
TEST_F(ChannelsTest, LengthBeforeTheFirstReadIsTheOpensAndLaterOnesAreAskedAfresh) {
  host.files.addFile("/bbs/list.bbs", "abc");
  channels.openInput(1, "LIST.BBS");
  host.files.addFile("/bbs/list.bbs", "abcdefgh");  // grown by another process since the open
  EXPECT_EQ(channels.fileLength(1), 3);
  // Asking for the end makes the first read, and from then on the length seen by the open no
  // longer counts.
  EXPECT_FALSE(channels.atEnd(1));
  EXPECT_EQ(channels.fileLength(1), 8);
}

TEST_F(ChannelsTest, FullNameIsUpperCaseWithDriveAndDirectory) {
  // The host has no directory sub; the name is reduced to C:\BBS\OUT.TXT before the host is asked.
  channels.openOutput(2, "sub/../Out.txt");
  // The output open compares full names: the same file by its full name is open.
  EXPECT_EQ(raisedError([&] { channels.openOutput(3, "C:\\BBS\\OUT.TXT"); }), 55);
  channels.closeChannel(2);
  EXPECT_TRUE(host.files.exists("/bbs/OUT.TXT"));
}

TEST_F(ChannelsTest, FindsLowerCaseAndLongHostNames) {
  host.files.addFile("/bbs/area one/files.bbs", "abc");
  host.files.addFile("/bbs/mybbsfiles", "long");
  channels.openInput(1, "C:\\BBS\\AREA ONE\\FILES.BBS");
  EXPECT_EQ(channels.fileLength(1), 3);
  channels.openInput(2, "mybbsfiles");
  EXPECT_EQ(channels.readLine(2).bytes(), "long");
  // A directory name with its space left out does not match, and a missing directory gives 76
  // rather than 53.
  EXPECT_EQ(raisedError([&] { channels.openInput(3, "\\BBS\\AREAONE\\FILES.BBS"); }), 76);
}

TEST(ChannelsCostTest, ReadsAndWritesIn512ByteBlocks) {
  BbsHost host;
  StreamWait wait;
  Channels channels(host, wait);
  std::string bytes;
  // The 26 letters do not divide 512 evenly: each block starts 18 letters further on, so a block
  // repeated or out of place would show.
  for (int i = 0; i < 1300; ++i) bytes += static_cast<char>('a' + i % 26);
  host.files.addFile("/bbs/in.txt", bytes);
  channels.openInput(1, "IN.TXT");
  EXPECT_EQ(channels.readLine(1).bytes(), bytes);
  EXPECT_EQ(host.files.callLog().reads, 4);  // 512 + 512 + 276, then the end

  channels.openOutput(2, "OUT.TXT");
  for (std::size_t i = 0; i < 700; ++i) channels.print(2, bytes.substr(i, 1));
  // The single prints caused one write-out and left 188 bytes. Of these 600, 324 fill the buffer,
  // which is written out for the rest, and 276 wait for the close.
  channels.print(2, bytes.substr(700));
  EXPECT_EQ(host.files.contents("/bbs/OUT.TXT"), bytes.substr(0, 1024));
  channels.closeChannel(2);
  EXPECT_EQ(host.files.callLog().writeSizes, (std::vector<std::size_t>{512, 512, 276}));
  EXPECT_EQ(host.files.contents("/bbs/OUT.TXT"), bytes);
}

TEST(ChannelsCostTest, HostCharacterDevicesUseOneByteAndIgnoreByte26) {
  BbsHost host;
  StreamWait wait;
  Channels channels(host, wait);
  // The literal is split after the escape because c and d are hexadecimal digits and would be read
  // as part of it.
  host.files.addCharacterDevice("/dev/con",
                                "ab\x1a"
                                "cd\r\n");
  channels.openInput(1, "C:\\DEV\\CON");
  EXPECT_EQ(channels.readLine(1).bytes(),
            "ab\x1a"
            "cd");
  EXPECT_TRUE(channels.atEnd(1));
  // Seven bytes, each with a read of its own, and an eighth read that finds the end.
  EXPECT_EQ(host.files.callLog().reads, 8);
  channels.closeChannel(1);

  channels.openOutput(2, "C:\\DEV\\CON");
  channels.print(2, "xyz");
  channels.closeChannel(2);
  EXPECT_EQ(host.files.callLog().writeSizes, (std::vector<std::size_t>{1, 1, 1}));
  // A device has no old contents, so its open leaves no cut pending.
  EXPECT_EQ(host.files.callLog().truncations, 0);
}

// The directories above the file's own are listed (once for the run); its
// own directory only when the exact name is missing there.
TEST(ChannelsCostTest, InputOpensTryTheExactHostNameFirst) {
  struct Case {
    const char* name;
    int error;
    int opens;
    int listings;
  };
  // In the first case the root and EXACT are listed and the exact name opens at once. LOWER needs
  // a second open, after a listing of its own directory shows the other case. NONE makes that
  // third listing in vain, and GONE fails before any file is tried. The last case lists only /bbs
  // and /bbs/area.
  const Case cases[] = {
      {"C:\\EXACT\\AREA\\FILES.BBS", 0, 1, 2},  {"C:\\EXACT\\LOWER\\FILES.BBS", 0, 2, 3},
      {"C:\\EXACT\\NONE\\FILES.BBS", 53, 1, 3}, {"C:\\EXACT\\GONE\\FILES.BBS", 76, 0, 2},
      {"C:\\BBS\\AREA\\FILES.BBS", 0, 2, 2},  // below the working directory: no walk from the root
  };
  for (const Case& c : cases) {
    // A new host for each case starts the call counts at zero and keeps no listing from the case
    // before.
    BbsHost host;
    StreamWait wait;
    host.files.addFile("/EXACT/AREA/FILES.BBS", "list");
    host.files.addFile("/EXACT/LOWER/files.bbs", "list");
    host.files.addDirectory("/EXACT/NONE");
    host.files.addFile("/bbs/area/files.bbs", "list");
    Channels channels(host, wait);
    EXPECT_EQ(raisedError([&] { channels.openInput(4, c.name); }), c.error) << c.name;
    if (c.error == 0) {
      EXPECT_EQ(channels.fileLength(4), 4) << c.name;
    }
    EXPECT_EQ(host.files.callLog().readingOpens(), c.opens) << c.name;
    EXPECT_EQ(host.files.callLog().totalListings(), c.listings) << c.name;
  }
}

TEST_F(ChannelsTest, OpenFailures) {
  host.files.addFile("/bbs/readonly.txt", "keep");
  host.files.setReadOnly("/bbs/readonly.txt");
  host.files.addFile("/bbs/locked.txt", "x");
  host.files.setLockedByOther("/bbs/locked.txt");
  host.files.addFile("/bbs/noread.txt", "x");
  host.files.setUnreadable("/bbs/noread.txt");
  host.files.addFile("/bbs/plain.txt", "x");
  host.files.addDirectory("/bbs/dir");
  host.files.addDirectory("/bbs/frozen");
  host.files.setReadOnly("/bbs/frozen");

  struct Case {
    std::string name;
    bool output;
    int error;
    // Left empty when the name alone brings the failure; the loop tests it before calling.
    std::function<void(FakeHost&)> fault = {};
  };
  // The same host status can give different numbers: too many open files is 53 for an input and 67
  // for an output, following the fallback each open hands to openError. A drive that is not there
  // gives 68 for a name relative to it, but 76 once the name starts at its root.
  const std::vector<Case> cases = {
      {"", false, 52},
      {"A*.TXT", false, 64},
      {"ABCDEFGHIJ.TXT", true, 64},
      {"X:NAME.TXT", false, 68},
      {"X:\\NAME.TXT", false, 76},
      {"X:\\NAME.TXT", true, 76},
      {"MISSING.TXT", false, 53},
      {"NODIR\\MISSING.TXT", false, 76},
      {"NODIR\\NEW.TXT", true, 76},
      {"PLAIN.TXT\\X.TXT", false, 76},
      {"READONLY.TXT", true, 75},
      {"NOREAD.TXT", false, 75},
      {"DIR", false, 75},
      {"DIR", true, 75},
      {"C:\\", false, 75},
      {"C:\\", true, 75},
      {"LOCKED.TXT", false, 70},
      {"LOCKED.TXT", true, 70},
      {"FROZEN\\NEW.TXT", true, 75},
      {"PLAIN.TXT", false, 53,
       [](FakeHost& h) { h.faultyFiles.faults.open = {HostStatus::TooManyOpen}; }},
      {"PLAIN.TXT", true, 67,
       [](FakeHost& h) { h.faultyFiles.faults.open = {HostStatus::TooManyOpen}; }},
      {"NEW1.TXT", true, 67,
       [](FakeHost& h) { h.faultyFiles.faults.create = {HostStatus::DirectoryFull}; }},
      {"NEW2.TXT", true, 67,
       [](FakeHost& h) {
         h.faultyFiles.faults.open = {HostStatus::TooManyOpen, 1};
       }},
      {"NEW3.TXT", true, 75,
       [](FakeHost& h) { h.faultyFiles.faults.create = {HostStatus::AccessDenied}; }},
      {"NEW4.TXT", true, 53,
       [](FakeHost& h) { h.faultyFiles.faults.create = {HostStatus::NotFound}; }},
      {"NEW5.TXT", true, 53,
       [](FakeHost& h) {
         // The first open finds nothing, the create succeeds, and the open after it reports the
         // file missing again, which is raised as 53 instead of trying a second create.
         h.faultyFiles.faults.open = {HostStatus::NotFound, 1};
       }},
      // A FIFO without a reader, a terminal device without a controlling one.
      {"PLAIN.TXT", true, 68,
       [](FakeHost& h) { h.faultyFiles.faults.open = {HostStatus::NoDevice}; }},
      {"PLAIN.TXT", false, 68,
       [](FakeHost& h) { h.faultyFiles.faults.open = {HostStatus::IoError}; }},
      {"", true, 52},
      {"SCRN:", true, 68},
      {"kybd:", true, 68},
      {"COM1:", false, 68},
      {"LPT1:", true, 68},
  };
  for (const Case& c : cases) {
    // Faults stay set until cleared, so one case would otherwise spoil the next.
    host.faultyFiles.faults = {};
    if (c.fault) c.fault(host);
    const int error = raisedError([&] {
      if (c.output) {
        channels.openOutput(4, Text(c.name));
      } else {
        channels.openInput(4, Text(c.name));
      }
    });
    EXPECT_EQ(error, c.error) << c.name << (c.output ? " for output" : " for input");
    EXPECT_FALSE(channels.isOpen(4)) << c.name;
    // Channel 4 serves every case, so a failed open that kept its channel would turn the next case
    // into a 55.
    EXPECT_EQ(host.files.openHandleCount(), 0) << c.name;
    // Only inputs have an open that returns its failure.
    if (c.output) continue;
    // The same open with its failure returned instead of raised.
    host.faultyFiles.faults = {};
    // Set again so that the second open meets the same host as the first.
    if (c.fault) c.fault(host);
    std::optional<RunError> returned;
    const int raised = raisedError([&] { returned = channels.tryOpenInput(4, Text(c.name)); });
    EXPECT_EQ(returned ? returned->number : 0, c.error) << c.name << " returned";
    // The number must come back in the result alone; an error that escaped would be seen here.
    EXPECT_EQ(raised, 0) << c.name << " raised";
    EXPECT_FALSE(channels.isOpen(4)) << c.name;
    EXPECT_EQ(host.files.openHandleCount(), 0) << c.name;
  }
  EXPECT_EQ(host.files.contents("/bbs/readonly.txt"), "keep");
  EXPECT_FALSE(host.files.exists("/bbs/frozen/NEW.TXT"));
}

TEST_F(ChannelsTest, ChannelNumbers) {
  host.files.addFile("/bbs/in.txt", "x");
  // The table has slots 0 to 255, so 256 and -1 would fall outside it if they were used as an
  // index; the number is checked before that.
  for (const std::int16_t number : {std::int16_t{0}, std::int16_t{256}, std::int16_t{-1}}) {
    EXPECT_EQ(raisedError([&] { channels.openInput(number, "IN.TXT"); }), 52);
  }
  for (const std::int16_t number : {std::int16_t{0}, std::int16_t{256}}) {
    EXPECT_EQ(raisedError([&] { channels.openOutput(number, "NEW.TXT"); }), 52);
  }
  channels.openInput(255, "IN.TXT");
  EXPECT_EQ(raisedError([&] { channels.openInput(255, "IN.TXT"); }), 55);
  EXPECT_EQ(raisedError([&] { channels.openOutput(255, "NEW.TXT"); }), 55);
  // Both the bad numbers and the number in use are refused before the host is asked to create
  // anything.
  EXPECT_FALSE(host.files.exists("/bbs/NEW.TXT"));

  EXPECT_EQ(raisedError([&] { channels.atEnd(7); }), 52);
  EXPECT_EQ(raisedError([&] { channels.atEndOfItems(7); }), 52);
  EXPECT_EQ(raisedError([&] { channels.fileLength(7); }), 52);
  EXPECT_EQ(raisedError([&] { channels.readItem(7); }), 52);
  EXPECT_EQ(raisedError([&] { channels.readLine(7); }), 52);
  EXPECT_EQ(raisedError([&] { channels.printColumn(7); }), 52);
  EXPECT_EQ(raisedError([&] { print(7, "x"); }), 52);
  // Closing a number that is not open does nothing, unlike the other calls on it.
  EXPECT_EQ(raisedError([&] { channels.closeChannel(7); }), 0);
  // Channel 255 is open for input here, so printing finds the channel and objects to its mode.
  EXPECT_EQ(raisedError([&] { channels.printColumn(255); }), 54);
  EXPECT_EQ(raisedError([&] { print(255, "x"); }), 54);

  channels.openOutput(2, "OUT.TXT");
  EXPECT_EQ(raisedError([&] { channels.atEnd(2); }), 54);
  EXPECT_EQ(raisedError([&] { channels.atEndOfItems(2); }), 54);
  EXPECT_EQ(raisedError([&] { channels.readItem(2); }), 62);
  EXPECT_EQ(raisedError([&] { channels.readLine(2); }), 62);
}

TEST_F(ChannelsTest, OneHostFileHasOneOutputChannel) {
  host.files.addFile("/bbs/list.txt", "areas");
  host.files.addHardLink("/bbs/list.txt", "/bbs/hard.txt");
  host.files.addSymlink("/bbs/soft.txt", "list.txt");
  host.files.addFile("/bbs/long/mybbsfiles", "areas");
  // Set after the fixture's own channels were made, so only those built in the loop know drive D.
  host.environment.set("KELPOD3_DRIVE_D", "/bbs");

  struct Case {
    std::string input;
    std::string output;
  };
  // The first pair is told by its full name alone; the links and the second drive have different
  // full names and are told by the identity of the host file. In the last pair the ten letters of
  // mybbsfiles are split into eight and two, as MYBBSFIL.ES.
  const std::vector<Case> cases = {
      {"LIST.TXT", "list.txt"},
      {"LIST.TXT", "HARD.TXT"},
      {"LIST.TXT", "SOFT.TXT"},
      {"HARD.TXT", "SOFT.TXT"},
      {"C:\\BBS\\LIST.TXT", "D:LIST.TXT"},
      {"LONG\\MYBBSFILES", "LONG\\MYBBSFIL.ES"},
  };
  for (const Case& c : cases) {
    Channels fresh(host, wait);
    fresh.openInput(1, Text(c.input));
    EXPECT_EQ(raisedError([&] { fresh.openOutput(3, Text(c.output)); }), 55)
        << c.input << " / " << c.output;
    EXPECT_FALSE(fresh.isOpen(3));
    fresh.closeAll();
  }
  // A refused output must not have cut the file that the input channel is reading.
  EXPECT_EQ(host.files.contents("/bbs/list.txt"), "areas");
  EXPECT_EQ(host.files.contents("/bbs/long/mybbsfiles"), "areas");

  // Now the first channel is an output too, on a file it created itself, and the link appears only
  // after that.
  channels.openOutput(2, "NEW.TXT");
  host.files.addSymlink("/bbs/to-new.txt", "NEW.TXT");
  EXPECT_EQ(raisedError([&] { channels.openOutput(3, "TO-NEW.TXT"); }), 55);
  EXPECT_EQ(raisedError([&] { channels.openOutput(3, "new.txt"); }), 55);
}

// The second name's directory is listed before the first name creates the
// file, so only the identity the open sees can tell the two names apart.
TEST_F(ChannelsTest, NewFileReachedByASecondNameHasOneChannel) {
  host.files.addFile("/bbs/out/x/areas.bbs", "areas");
  host.files.addSymlink("/bbs/link", "out");
  host.environment.set("KELPOD3_DRIVE_D", "/bbs/out");
  host.environment.set("KELPOD3_DRIVE_E", "/bbs/out");
  struct Case {
    std::string listing;
    std::string first;
    std::string second;
  };
  const std::vector<Case> cases = {
      {"E:\\X\\AREAS.BBS", "D:\\OUT.TXT", "E:\\OUT.TXT"},
      {"LINK\\X\\AREAS.BBS", "OUT\\OUT.TXT", "LINK\\OUT.TXT"},
      {"OUT\\X\\AREAS.BBS", "D:\\OUT.TXT", "OUT\\OUT.TXT"},
  };
  for (const Case& c : cases) {
    // The first name has to create the file in every round, or the second name's lookup could
    // already find it.
    host.files.remove("/bbs/out/OUT.TXT");
    Channels fresh(host, wait);
    // Walking to this file lists the directory that the second name will use, while OUT.TXT is not
    // in it.
    fresh.openInput(1, Text(c.listing));
    fresh.openOutput(2, Text(c.first));
    EXPECT_EQ(raisedError([&] { fresh.openOutput(3, Text(c.second)); }), 55)
        << c.first << " / " << c.second;
    EXPECT_FALSE(fresh.isOpen(3));
    fresh.closeAll();
  }
  // The refused open had already reached the file, so its handle must have been closed before the
  // error was raised.
  EXPECT_EQ(host.files.openHandleCount(), 0);
}

TEST_F(ChannelsTest, FileCreatedByTheRunCanBeReadBack) {
  host.files.addFile("/bbs/area/files.bbs", "x");
  // Finding AREA lists /bbs before NEW.TXT exists; that earlier listing must not hide the new file
  // from the input open below.
  channels.openInput(4, "AREA\\FILES.BBS");
  channels.openOutput(2, "NEW.TXT");
  print(2, "written");
  channels.closeChannel(2);
  channels.openInput(1, "NEW.TXT");
  EXPECT_EQ(channels.readLine(1).bytes(), "written");
}

// A line and its CR LF land in the file as two prints would put them, also
// when the line end or the line itself meets the end of the buffer.
TEST_F(ChannelsTest, PrintLineEndsTheLineAcrossWriteOuts) {
  // With two bytes already in the buffer, 509 leaves room for only one byte of the line end and
  // 510 leaves none, while from 511 on the line itself runs over.
  for (const std::size_t length : {0u, 509u, 510u, 511u, 512u, 513u}) {
    SCOPED_TRACE(length);
    channels.openOutput(2, "LINE.TXT");
    print(2, "ab");
    channels.printLine(2, std::string(length, 'x'));
    EXPECT_EQ(channels.printColumn(2), 0);
    channels.closeChannel(2);
    EXPECT_EQ(host.files.contents("/bbs/LINE.TXT"), "ab" + std::string(length, 'x') + "\r\n");
  }
}

TEST_F(ChannelsTest, PrintLineTakesNoLineEndAfterAFailedWriteOut) {
  channels.openOutput(2, "A.TXT");
  host.faultyFiles.faults.diskSpace = 100;
  // One byte of room is left: b fills the buffer and c forces the write-out, which the disk cannot
  // hold.
  print(2, std::string(511, 'a'));
  EXPECT_EQ(raisedError([&] { channels.printLine(2, "bc"); }), 61);
  EXPECT_FALSE(channels.isOpen(2));
  EXPECT_EQ(host.files.contents("/bbs/A.TXT")->find('\r'), std::string::npos);
}

TEST_F(ChannelsTest, DiskFullClosesTheChannel) {
  channels.openOutput(2, "A.TXT");
  host.faultyFiles.faults.diskSpace = 100;
  // Exactly a full buffer, so nothing is written yet and the small disk goes unnoticed until the
  // next byte.
  print(2, std::string(512, 'a'));
  EXPECT_EQ(raisedError([&] { print(2, "b"); }), 61);
  EXPECT_FALSE(channels.isOpen(2));
  EXPECT_EQ(host.files.openHandleCount(), 0);

  // Here the bytes stay in the buffer until the close, which meets the full disk and must still
  // release the channel.
  host.faultyFiles.faults.diskSpace = 3;
  channels.openOutput(3, "B.TXT");
  print(3, "12345");
  EXPECT_EQ(raisedError([&] { channels.closeChannel(3); }), 61);
  EXPECT_FALSE(channels.isOpen(3));
  EXPECT_EQ(host.files.openHandleCount(), 0);

  host.faultyFiles.faults.diskSpace = 0;
  channels.openOutput(5, "C.TXT");
  print(5, "x");
  // A length query writes out as well, so it can fail and close the channel just as a print does.
  EXPECT_EQ(raisedError([&] { channels.fileLength(5); }), 61);
  EXPECT_FALSE(channels.isOpen(5));
}

TEST_F(ChannelsTest, RefusedWriteWhilePrintingKeepsTheChannelAndItsBytes) {
  for (const auto& [status, error] :
       {std::pair{HostStatus::AccessDenied, 75}, std::pair{HostStatus::Locked, 70}}) {
    host.faultyFiles.faults = {};
    channels.openOutput(2, "OUT.TXT");
    print(2, std::string(512, 'a'));
    host.faultyFiles.faults.write = {status};
    EXPECT_EQ(raisedError([&] { print(2, "b"); }), error);
    EXPECT_TRUE(channels.isOpen(2));
    host.faultyFiles.faults = {};
    print(2, "c");
    channels.closeChannel(2);
    // The refused b was never taken, while the 512 bytes before it stayed in the buffer and went
    // out once the fault was gone.
    EXPECT_EQ(host.files.contents("/bbs/OUT.TXT"), std::string(512, 'a') + "c");
  }
}

TEST_F(ChannelsTest, FailuresAtCloseReleaseTheChannel) {
  struct Case {
    std::function<void(FakeHost&)> fault;
    int error;
  };
  // A close can fail at three steps: writing the bytes, cutting the old contents and closing the
  // handle. The channel and its handle must go in each case.
  const std::vector<Case> cases = {
      {[](FakeHost& h) { h.faultyFiles.faults.write = {HostStatus::AccessDenied}; }, 75},
      {[](FakeHost& h) { h.faultyFiles.faults.write = {HostStatus::Locked}; }, 70},
      {[](FakeHost& h) { h.faultyFiles.faults.truncate = {HostStatus::AccessDenied}; }, 75},
      {[](FakeHost& h) { h.faultyFiles.faults.close = {HostStatus::AccessDenied}; }, 75},
      {[](FakeHost& h) { h.faultyFiles.faults.close = {HostStatus::Locked}; }, 70},
  };
  for (const Case& c : cases) {
    // Cleared before the open, so that only the close meets a fault.
    host.faultyFiles.faults = {};
    channels.openOutput(2, "OUT.TXT");
    print(2, "x");
    c.fault(host);
    EXPECT_EQ(raisedError([&] { channels.closeChannel(2); }), c.error);
    EXPECT_FALSE(channels.isOpen(2));
    EXPECT_EQ(host.files.openHandleCount(), 0);
  }
}

TEST_F(ChannelsTest, RefusedCutOffIsRetriedBeforeAnyByteIsWritten) {
  host.files.addFile("/bbs/out.txt", std::string(600, 'o'));
  channels.openOutput(2, "OUT.TXT");
  print(2, std::string(512, 'a'));
  host.faultyFiles.faults.truncate = {HostStatus::AccessDenied};
  EXPECT_EQ(raisedError([&] { print(2, "b"); }), 75);
  host.faultyFiles.faults = {};
  channels.closeChannel(2);
  // Had the second attempt written without cutting, the last 88 of the 600 old bytes would still
  // follow the new ones.
  EXPECT_EQ(host.files.contents("/bbs/out.txt"), std::string(512, 'a'));
}

TEST_F(ChannelsTest, RefusedReadRaisesItsError) {
  host.files.addFile("/bbs/in.txt", "abc");
  channels.openInput(1, "IN.TXT");
  host.faultyFiles.faults.read = {HostStatus::IoError};
  EXPECT_EQ(raisedError([&] { channels.atEnd(1); }), 75);
  host.faultyFiles.faults.read = {HostStatus::Locked};
  EXPECT_EQ(raisedError([&] { channels.readLine(1); }), 70);
  host.faultyFiles.faults = {};
  // A refused read is not taken for the end of the file: the same channel reads its line once the
  // host allows it.
  EXPECT_EQ(channels.readLine(1).bytes(), "abc");
}

TEST_F(ChannelsTest, CloseAllGoesOnAfterAFailingChannel) {
  channels.openOutput(2, "A.TXT");
  channels.openOutput(3, "B.TXT");
  print(2, "a");
  print(3, "b");
  host.faultyFiles.faults.write = {HostStatus::AccessDenied};
  // The call stops at channel 2, which is released despite its error; channel 3 keeps its byte
  // until closeAll is called again.
  EXPECT_EQ(raisedError([&] { channels.closeAll(); }), 75);
  EXPECT_FALSE(channels.isOpen(2));
  EXPECT_TRUE(channels.isOpen(3));
  host.faultyFiles.faults = {};
  channels.closeAll();
  EXPECT_FALSE(channels.isOpen(3));
  EXPECT_EQ(host.files.contents("/bbs/B.TXT"), "b");
}

TEST_F(ChannelsTest, CharacterDeviceReportsAFailedWriteAsADeviceError) {
  struct Case {
    std::function<void(FakeHost&)> fault;
    // A full disk closes the channel, while a refused write leaves it open for another try.
    bool staysOpen;
  };
  const std::vector<Case> cases = {
      {[](FakeHost& h) { h.faultyFiles.faults.diskSpace = 0; }, false},
      {[](FakeHost& h) { h.faultyFiles.faults.write = {HostStatus::AccessDenied}; }, true},
      {[](FakeHost& h) { h.faultyFiles.faults.write = {HostStatus::Locked}; }, true},
  };
  host.files.addCharacterDevice("/dev/full");
  for (const Case& c : cases) {
    host.faultyFiles.faults = {};
    channels.openOutput(2, "C:\\DEV\\FULL");
    c.fault(host);
    // A device is written one byte at a time, so the print itself meets the fault, and each cause
    // gives 57 instead of its number for a disk file.
    EXPECT_EQ(raisedError([&] { print(2, "ab"); }), 57);
    EXPECT_EQ(channels.isOpen(2), c.staysOpen);
    if (c.staysOpen) {
      // The fault is still set, so the close fails too, but it releases the channel all the same.
      EXPECT_EQ(raisedError([&] { channels.closeChannel(2); }), 57);
    }
    EXPECT_FALSE(channels.isOpen(2));
    EXPECT_EQ(host.files.openHandleCount(), 0);
  }
}

TEST_F(ChannelsTest, KeyboardReadsRedirectedStandardInput) {
  host.terminal.typeKeys("x, y\r\nz\x1a");
  channels.openInput(1, "KYBD:");
  EXPECT_EQ(channels.readItem(1).bytes(), "x");
  EXPECT_EQ(channels.readItem(1).bytes(), "y");
  // Byte 26 is ordinary data on standard input, and the line ends where the input does.
  EXPECT_EQ(channels.readLine(1).bytes(), "z\x1a");
  EXPECT_TRUE(channels.atEnd(1));
  // Standard input has no length to ask the host for, so the answer is a fixed 0.
  EXPECT_EQ(channels.fileLength(1), 0);
  channels.closeChannel(1);

  // On a terminal the same kind of open is refused; the lower-case word is still recognised as a
  // device.
  host.terminal.setTerminal(StdStream::Input, true);
  EXPECT_EQ(raisedError([&] { channels.openInput(1, "cons:"); }), 68);
}

}  // namespace
}  // namespace kelpod3
