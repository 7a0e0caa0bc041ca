/*
 * Runs the host's file, terminal, clock and signal parts against the real kernel, with scratch
 * files, FIFOs, pipes and a pseudo-terminal instead of fakes. The fixture gives each test its own
 * host, scratch directory and stream wait, and the tests call the host through its public parts.
 * Where something must arrive during a blocking call, a helper thread watches the test's thread
 * through /proc and acts once that thread sleeps. Signal dispositions and standard input belong to
 * the whole process, so a test that changes them puts them back before it ends.
 */
#include "posix/posix_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "testing/locking_child.h"
#include "testing/scratch_directory.h"

namespace kelpod3 {
namespace {

namespace fs = std::filesystem;

// Used as user and as group id by unprivileged(); on Linux this number conventionally belongs to
// the user without rights.
constexpr uid_t kNobody = 65534;

class PosixHostTest : public ::testing::Test {
 protected:
  // The unprivileged child must be able to pass through the scratch directory. Without search
  // permission for others its opens would be refused at the directory, and the modes of the files
  // themselves would go untested.
  void SetUp() override {
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override {
    // Only one test makes readonly_dir. In the others the call fails, and the error_code overload
    // keeps that from throwing.
    std::error_code ignored;
    fs::permissions(dir_ / "readonly_dir", fs::perms::owner_all, ignored);
  }

  // Declared first because dir_ is initialised from it; members are destroyed in reverse, so the
  // host is gone before the scratch directory is.
  test_support::ScratchDirectory scratch_;
  const fs::path dir_ = scratch_.path();
  PosixHost host_;
  // Its closing never begins, so a pending signal ends a stream wait with Interrupted and no time
  // limit applies.
  StreamWait wait_;
};

// Reads until a read returns no byte. A failed read ends the loop too and looks the same to the
// caller, who gets the bytes gathered so far. 705 bytes arrive as 512, then 193, then the empty
// read that ends it.
std::string readAll(Host& host, FileHandle file) {
  StreamWait wait;
  std::string bytes;
  char buffer[512];
  for (;;) {
    HostResult<std::size_t> read = host.files.readFile(file, buffer, sizeof buffer, wait);
    if (!read.ok() || read.value == 0) return bytes;
    bytes.append(buffer, read.value);
  }
}

TEST_F(PosixHostTest, WritesWithoutCuttingOffUntilTruncated) {
  ASSERT_EQ(host_.files.createFile(kWholePath, scratch_.pathOf("OUT.TXT")), HostStatus::Ok);
  // O_EXCL makes the second creation fail instead of opening the file that is there.
  EXPECT_EQ(host_.files.createFile(kWholePath, scratch_.pathOf("OUT.TXT")), HostStatus::Exists);
  scratch_.write("OUT.TXT", "old contents");

  HostResult<OpenedFile> out = host_.files.openForWriting(kWholePath, scratch_.pathOf("OUT.TXT"));
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out.value.kind, FileKind::Ordinary);
  // The open neither truncates nor appends, so three bytes at offset 0 replace "old" and leave the
  // other nine as they were.
  EXPECT_EQ(host_.files.writeFile(out.value.handle, "new", 3, wait_).value, 3u);
  EXPECT_EQ(scratch_.read("OUT.TXT"), "new contents");
  EXPECT_EQ(host_.files.truncateFile(out.value.handle), HostStatus::Ok);
  EXPECT_EQ(host_.files.fileSize(out.value.handle).value, 0);
  EXPECT_EQ(host_.files.closeFile(out.value.handle), HostStatus::Ok);

  // 700 + 1 + 4 = 705 bytes: the 0x1A in the middle must pass as ordinary data, and the length
  // makes readAll need more than one buffer.
  scratch_.write("IN.TXT", std::string(700, 'x') + "\x1a" + "tail");
  HostResult<OpenedFile> in = host_.files.openForReading(kWholePath, scratch_.pathOf("IN.TXT"));
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(host_.files.fileSize(in.value.handle).value, 705);
  EXPECT_EQ(readAll(host_, in.value.handle).size(), 705u);
  EXPECT_EQ(host_.files.closeFile(in.value.handle), HostStatus::Ok);
  // F_GETFD fails on a number that is not open, which shows that closeFile really released the
  // descriptor.
  EXPECT_EQ(fcntl(in.value.handle, F_GETFD), -1);
}

TEST_F(PosixHostTest, OpenTellsWhatItLearnedAndLengthsAreAskedAfresh) {
  scratch_.write("list", "1234");
  fs::create_hard_link(dir_ / "list", dir_ / "link");
  HostResult<OpenedFile> in = host_.files.openForReading(kWholePath, scratch_.pathOf("list"));
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(in.value.length, 4);
  EXPECT_EQ(in.value.kind, FileKind::Ordinary);
  // A hard link is a second name for the same inode, so device and inode number, and with them the
  // id, agree.
  EXPECT_EQ(in.value.id, host_.files.pathInfo(kWholePath, scratch_.pathOf("link")).id);
  // Grown by someone else right after the open: the host keeps nothing of
  // the open, so the next query sees it.
  std::ofstream(dir_ / "list", std::ios::binary | std::ios::app) << "5678";
  EXPECT_EQ(host_.files.fileSize(in.value.handle).value, 8);
  // The reading handle of this same process is no obstacle: an open only tests for locks and takes
  // none itself.
  HostResult<OpenedFile> out = host_.files.openForWriting(kWholePath, scratch_.pathOf("link"));
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out.value.id, in.value.id);
  // The new handle has its own offset, which starts at 0, so the ten bytes cover the eight present
  // and add two; the reading handle then reports 10, since the size belongs to the inode.
  EXPECT_EQ(host_.files.writeFile(out.value.handle, "abcdefghij", 10, wait_).value, 10u);
  EXPECT_EQ(host_.files.fileSize(in.value.handle).value, 10);
  EXPECT_EQ(host_.files.closeFile(out.value.handle), HostStatus::Ok);
  EXPECT_EQ(host_.files.closeFile(in.value.handle), HostStatus::Ok);
}

// Dangling links and link loops, which only a real file system has here.
TEST_F(PosixHostTest, LinksThatLeadNowhereMapToTheirCause) {
  // Each link names the other, so following either one ends in ELOOP, whereas the dangling link
  // gives ENOENT.
  fs::create_symlink("loop_b", dir_ / "loop_a");
  fs::create_symlink("loop_a", dir_ / "loop_b");
  fs::create_symlink("nowhere", dir_ / "dangling");
  // For "loop_a" the parent is the scratch directory, which exists, hence NotFound. For
  // "loop_a/missing" the parent is the loop itself, which cannot be resolved to a directory, hence
  // NoSuchDirectory.
  struct Case {
    std::string name;
    HostStatus reading;
    HostStatus writing;
  } cases[] = {
      {"dangling", HostStatus::NotFound, HostStatus::NotFound},
      {"loop_a", HostStatus::NotFound, HostStatus::NotFound},
      {"loop_a/missing", HostStatus::NoSuchDirectory, HostStatus::NoSuchDirectory},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_.files.openForReading(kWholePath, scratch_.pathOf(c.name)).status, c.reading)
        << c.name;
    EXPECT_EQ(host_.files.openForWriting(kWholePath, scratch_.pathOf(c.name)).status, c.writing)
        << c.name;
  }
}

// Runs `probe` where permissions apply: directly for an ordinary user, in a
// child process switched to an unprivileged user when the tests run as root.
std::vector<HostStatus> unprivileged(const std::function<std::vector<HostStatus>()>& probe) {
  if (geteuid() != 0) return probe();
  // The child's memory is a copy, so its results come back through a pipe as raw HostStatus
  // values.
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    // The group goes first: once the user id is given up, the process may no longer change its
    // group. If either call fails the child writes nothing, the parent returns an empty vector,
    // and the caller's comparison fails.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    std::vector<HostStatus> statuses = probe();
    ssize_t ignored = write(fds[1], statuses.data(), statuses.size() * sizeof(HostStatus));
    (void)ignored;
    // _exit skips the exit handlers and static destructors inherited from the test process, which
    // are the parent's to run.
    _exit(0);
  }
  // The parent's copy of the write end must be closed before the loop, or its read would never see
  // the end of the pipe after the child exits.
  close(fds[1]);
  std::vector<HostStatus> statuses;
  HostStatus status = HostStatus::Ok;
  while (read(fds[0], &status, sizeof status) == sizeof status) statuses.push_back(status);
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return statuses;
}

TEST_F(PosixHostTest, RefusedAccessIsAccessDenied) {
  scratch_.write("readonly", "keep");
  fs::permissions(dir_ / "readonly", fs::perms::owner_read | fs::perms::others_read);
  scratch_.write("unreadable", "x");
  fs::permissions(dir_ / "unreadable", fs::perms::none);
  fs::create_directory(dir_ / "readonly_dir");
  fs::permissions(dir_ / "readonly_dir", fs::perms::owner_read | fs::perms::owner_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
  std::vector<HostStatus> statuses = unprivileged([&] {
    // The host is made inside the probe, so in a run as root it comes into being after the switch
    // of user.
    PosixHost host;
    return std::vector<HostStatus>{
        host.files.openForWriting(kWholePath, scratch_.pathOf("readonly")).status,
        host.files.openForReading(kWholePath, scratch_.pathOf("unreadable")).status,
        host.files.createFile(kWholePath, scratch_.pathOf("readonly_dir/NEW"))};
  });
  EXPECT_EQ(statuses, std::vector<HostStatus>(3, HostStatus::AccessDenied));
  EXPECT_EQ(scratch_.read("readonly"), "keep");
}

// Another process's read lock lets a reading open through and refuses a
// writing one.
TEST_F(PosixHostTest, AReadLockOfAnotherProcessRefusesWritingOnly) {
  scratch_.write("shared", "data");
  {
    test_support::LockingChild child(scratch_.pathOf("shared"), F_RDLCK);
    ASSERT_TRUE(child.locked());
    // A reading open tests for a conflict with F_RDLCK, and two read locks are compatible; the
    // writing open below tests with F_WRLCK, which conflicts with the child's lock.
    HostResult<OpenedFile> in = host_.files.openForReading(kWholePath, scratch_.pathOf("shared"));
    ASSERT_TRUE(in.ok());
    host_.files.closeFile(in.value.handle);
    EXPECT_EQ(host_.files.openForWriting(kWholePath, scratch_.pathOf("shared")).status,
              HostStatus::Locked);
  }
  // The child object's scope has ended, so the same open that was just refused must now succeed.
  HostResult<OpenedFile> out = host_.files.openForWriting(kWholePath, scratch_.pathOf("shared"));
  ASSERT_TRUE(out.ok());
  host_.files.closeFile(out.value.handle);
}

TEST_F(PosixHostTest, CharacterDevicesAndFifosAreStreamsAndNeverHang) {
  ASSERT_EQ(mkfifo(scratch_.pathOf("fifo").c_str(), 0666), 0);
  // A non-blocking open for writing fails with ENXIO while no process has the FIFO open for
  // reading, instead of waiting for a reader.
  EXPECT_EQ(host_.files.openForWriting(kWholePath, scratch_.pathOf("fifo")).status,
            HostStatus::NoDevice)
      << "a FIFO without a reader is a device that is not there";
  HostResult<OpenedFile> in = host_.files.openForReading(kWholePath, scratch_.pathOf("fifo"));
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(in.value.kind, FileKind::Stream);
  EXPECT_EQ(in.value.length, 0);
  char byte = 0;
  // With no writer at all, read returns 0 rather than EAGAIN, so readFile never enters the stream
  // wait.
  EXPECT_EQ(host_.files.readFile(in.value.handle, &byte, 1, wait_).value, 0u)
      << "no writer: the end";
  host_.files.closeFile(in.value.handle);

  HostResult<OpenedFile> null = host_.files.openForWriting(kWholePath, "/dev/null");
  ASSERT_TRUE(null.ok());
  EXPECT_EQ(null.value.kind, FileKind::Stream);
  // ftruncate refuses a device with EINVAL; truncateFile then checks that the descriptor is a
  // stream and reports Ok.
  EXPECT_EQ(host_.files.truncateFile(null.value.handle), HostStatus::Ok);
  host_.files.closeFile(null.value.handle);
}

// A FIFO whose other end is open and does nothing: the test holds that end.
class StalledFifo {
 public:
  StalledFifo(PosixHost& host, const std::string& path, bool forWriting) {
    mkfifo(path.c_str(), 0666);
    // This end must be open before the host's. A writer needs a reader present or its open fails,
    // and a reader needs a writer present or it gets the end of input instead of a wait. O_RDWR
    // serves the second case because Linux opens a FIFO that way without needing a peer.
    other_ = open(path.c_str(), (forWriting ? O_RDONLY : O_RDWR) | O_NONBLOCK);
    opened_ = forWriting ? host.files.openForWriting(kWholePath, path)
                         : host.files.openForReading(kWholePath, path);
  }
  ~StalledFifo() { close(other_); }
  StalledFifo(const StalledFifo&) = delete;
  StalledFifo& operator=(const StalledFifo&) = delete;
  FileHandle handle() const { return opened_.value.handle; }

 private:
  int other_ = -1;
  HostResult<OpenedFile> opened_;
};

// Waits until the thread `tid` sleeps in a blocking call, so that what comes
// next arrives while it waits; gives up after a generous deadline, in which
// case what comes next arrives before the wait, which ends it all the same.
void awaitBlocked(pid_t tid) {
  const std::string stat = "/proc/self/task/" + std::to_string(tid) + "/stat";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // The file is opened anew in each round, since its text is a snapshot of the thread's state.
    std::ifstream in(stat);
    std::string line;
    std::getline(in, line);
    // The state letter follows the command name in parentheses. The name may itself hold a
    // parenthesis, so the last one counts: in "12 (a) b) S 1" the letter stands two characters
    // after it. S is an interruptible sleep.
    const std::size_t name = line.rfind(')');
    if (name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S') return;
    std::this_thread::yield();
  }
}

// Runs `act` on a thread of its own once the calling thread blocks.
std::thread onceBlocked(std::function<void()> act) {
  // The initialiser in the capture runs on the calling thread, so tid names the thread to watch; a
  // gettid() in the body would name the helper itself. The caller must join the returned thread.
  return std::thread([tid = gettid(), act = std::move(act)] {
    awaitBlocked(tid);
    act();
  });
}

// A signal that arrives while a stream waits ends the wait; a write keeps the
// count the pipe took. An ordinary file never waits so.
TEST_F(PosixHostTest, ASignalDuringAStreamWaitEndsItAndKeepsTheCountTaken) {
  // Must come before the first signal is sent, because the default action of SIGTERM would end the
  // test process.
  host_.signals.watch();
  StalledFifo listing(host_, scratch_.pathOf("listing"), false);
  StalledFifo output(host_, scratch_.pathOf("output"), true);
  // More than the 64 KiB a Linux pipe holds by default, so the write takes a part and then has to
  // wait.
  const std::string block(256 * 1024, 'x');
  char buffer[512];
  for (const bool reading : {true, false}) {
    // kill addresses the process, so either thread may receive the signal; the stream wait has to
    // end in both cases.
    std::thread sender = onceBlocked([] { kill(getpid(), SIGTERM); });
    const HostResult<std::size_t> result =
        reading ? host_.files.readFile(listing.handle(), buffer, sizeof buffer, wait_)
                : host_.files.writeFile(output.handle(), block.data(), block.size(), wait_);
    sender.join();
    EXPECT_EQ(result.status, HostStatus::Interrupted) << (reading ? "read" : "write");
    if (!reading) {
      EXPECT_GT(result.value, 0u) << "what the pipe took is counted";
      EXPECT_LT(result.value, block.size());
    }
    // Taking it also readies the next round: a signal still pending would end the following wait
    // at once.
    EXPECT_EQ(host_.signals.take(), SIGTERM) << "the signal is left for the run to take";
  }

  // This signal is pending before the write starts. writeFile asks the wait only after EAGAIN on
  // something other than a regular file, so here all 256 KiB go through and the signal stays
  // recorded.
  raise(SIGHUP);
  scratch_.write("plain", "");
  const HostResult<OpenedFile> plain =
      host_.files.openForWriting(kWholePath, scratch_.pathOf("plain"));
  const HostResult<std::size_t> written =
      host_.files.writeFile(plain.value.handle, block.data(), block.size(), wait_);
  host_.files.closeFile(plain.value.handle);
  EXPECT_TRUE(written.ok());
  EXPECT_EQ(written.value, block.size()) << "an ordinary file keeps every byte";
  EXPECT_EQ(host_.signals.take(), SIGHUP);
  // Dispositions outlive the host object, so the defaults are set again for whatever runs later in
  // this process.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGSEGV}) {
    std::signal(signal, SIG_DFL);
  }
}

TEST_F(PosixHostTest, PathInfoAndListing) {
  scratch_.write("one", "1");
  fs::create_hard_link(dir_ / "one", dir_ / "two");
  fs::create_symlink("one", dir_ / "three");
  fs::create_directory(dir_ / "sub");
  PathInfo one = host_.files.pathInfo(kWholePath, scratch_.pathOf("one"));
  EXPECT_EQ(one.kind, PathKind::File);
  EXPECT_EQ(host_.files.pathInfo(kWholePath, scratch_.pathOf("two")).id, one.id);
  // pathInfo follows symbolic links, so the link reports the id of its target.
  EXPECT_EQ(host_.files.pathInfo(kWholePath, scratch_.pathOf("three")).id, one.id);
  EXPECT_EQ(host_.files.pathInfo(kWholePath, scratch_.pathOf("sub")).kind, PathKind::Directory);
  EXPECT_EQ(host_.files.pathInfo(kWholePath, scratch_.pathOf("missing")).kind, PathKind::Missing);
  EXPECT_EQ(host_.files.pathInfo(kWholePath, "/dev/null").kind, PathKind::Other);

  HostResult<std::vector<std::string>> names =
      host_.files.listDirectory(kWholePath, scratch_.path());
  ASSERT_TRUE(names.ok());
  // The kernel returns names in no particular order; "." and ".." are already dropped by
  // listDirectory.
  std::sort(names.value.begin(), names.value.end());
  EXPECT_EQ(names.value, (std::vector<std::string>{"one", "sub", "three", "two"}));
}

// Names below a directory handle are resolved from it, and it keeps reaching
// its directory after that is renamed; listing "." lists the handle's own.
TEST_F(PosixHostTest, DirectoryHandlesOpenAndListBelowThem) {
  fs::create_directories(dir_ / "vol/area");
  fs::create_directory(dir_ / "vol/empty");
  scratch_.write("vol/area/FILES.BBS", "list");
  scratch_.write("plain", "x");
  HostResult<DirectoryHandle> volume =
      host_.files.openDirectory(kWholePath, scratch_.pathOf("vol"));
  ASSERT_TRUE(volume.ok());
  // The handle refers to the directory itself and not to its path, so every lookup below still
  // works under the new name.
  fs::rename(dir_ / "vol", dir_ / "renamed");

  HostResult<OpenedFile> list = host_.files.openForReading(volume.value, "area/FILES.BBS");
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list.value.length, 4);
  EXPECT_EQ(host_.files.closeFile(list.value.handle), HostStatus::Ok);
  // The directory exists here and is missing in the next check, yet both give NotFound: a reading
  // open reports ENOENT without looking at the parent.
  EXPECT_EQ(host_.files.openForReading(volume.value, "empty/FILES.BBS").status,
            HostStatus::NotFound);
  EXPECT_EQ(host_.files.openForReading(volume.value, "gone/FILES.BBS").status,
            HostStatus::NotFound);
  HostResult<std::vector<std::string>> names = host_.files.listDirectory(volume.value, ".");
  ASSERT_TRUE(names.ok());
  std::sort(names.value.begin(), names.value.end());
  EXPECT_EQ(names.value, (std::vector<std::string>{"area", "empty"}));
  EXPECT_EQ(host_.files.listDirectory(volume.value, "gone").status, HostStatus::NotFound);
  EXPECT_EQ(host_.files.openDirectory(volume.value, "gone").status, HostStatus::NotFound);
  EXPECT_EQ(host_.files.openDirectory(kWholePath, scratch_.pathOf("plain")).status,
            HostStatus::NoSuchDirectory);
  host_.files.closeDirectory(volume.value);
  EXPECT_GE(host_.files.handleLimit(), 3);
}

// Puts `fd` in place of standard input for the object's life.
class StandardInput {
 public:
  // readKey reads descriptor 0, so the swap also reaches a host made earlier. The object does not
  // own fd; the test closes it.
  explicit StandardInput(int fd) : saved_(dup(0)) { dup2(fd, 0); }
  ~StandardInput() {
    dup2(saved_, 0);
    close(saved_);
  }

 private:
  int saved_;
};

TEST_F(PosixHostTest, ReadKeyReturnsKeysAndWakesUp) {
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  StandardInput input(keys[0]);
  ASSERT_EQ(write(keys[1], "k", 1), 1);
  EXPECT_EQ(host_.terminal.readKey(-1), 'k');
  // The pipe is empty but its write end is open, so this is a timeout and not the end of input.
  EXPECT_EQ(host_.terminal.readKey(0), std::nullopt);

  // No race here: a wake that comes before the wait makes the next readKey return at once.
  std::thread waker = onceBlocked([&] { host_.terminal.wakeKeyWait(); });
  EXPECT_EQ(host_.terminal.readKey(-1), std::nullopt);
  waker.join();
  close(keys[0]);
  close(keys[1]);
}

TEST_F(PosixHostTest, ThreadsRunAndWakeupsEndTheirWaits) {
  std::unique_ptr<Wakeup> started = host_.clock.newWakeup();
  std::unique_ptr<Wakeup> go = host_.clock.newWakeup();
  bool woken = false;
  HostResult<ThreadHandle> thread = host_.clock.startThread([&] {
    started->wake();
    // The wake-up remembers a wake until a wait consumes it, so go->wake() is not lost if it comes
    // before this wait.
    woken = go->wait(-1);
  });
  ASSERT_TRUE(thread.ok());
  EXPECT_TRUE(started->wait(-1));
  go->wake();
  host_.clock.joinThread(thread.value);
  // The plain bool may be read here because joinThread has returned, which orders the thread's
  // write before this read.
  EXPECT_TRUE(woken);
  // The thread's wait has already consumed the only wake, and the timeout is in microseconds, so
  // this lasts about a millisecond.
  EXPECT_FALSE(go->wait(1000)) << "a wait with nobody to wake it times out";
}

TEST_F(PosixHostTest, SignalsAreRecordedAndWakeTheKeyWait) {
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  StandardInput input(keys[0]);
  host_.signals.watch();
  EXPECT_EQ(host_.signals.take(), 0);
  // raise returns only after the handler has run, so both signals are recorded before the key wait
  // begins.
  raise(SIGTERM);
  raise(SIGINT);
  EXPECT_EQ(host_.terminal.readKey(5000), std::nullopt);
  EXPECT_EQ(host_.signals.take(), SIGTERM);
  EXPECT_EQ(host_.signals.take(), SIGINT);
  EXPECT_EQ(host_.signals.take(), 0);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGSEGV}) {
    std::signal(signal, SIG_DFL);
  }
  close(keys[0]);
  close(keys[1]);
}

// The statement check's take: nothing while no signal came, and each
// recorded signal at a call after it arrived, however many came at once.
TEST_F(PosixHostTest, TakeArrivedTakesEachSignalThatArrived) {
  host_.signals.watch();
  EXPECT_EQ(host_.signals.takeArrived(), 0);
  raise(SIGTERM);
  raise(SIGHUP);
  const int first = host_.signals.takeArrived();
  const int second = host_.signals.takeArrived();
  // Either order is accepted; what counts is that neither signal is lost or returned twice.
  EXPECT_TRUE((first == SIGTERM && second == SIGHUP) || (first == SIGHUP && second == SIGTERM))
      << first << " " << second;
  EXPECT_EQ(host_.signals.takeArrived(), 0);
  // A signal that arrives after everything was taken must still be noticed.
  raise(SIGINT);
  EXPECT_EQ(host_.signals.takeArrived(), SIGINT);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) std::signal(signal, SIG_DFL);
}

TEST_F(PosixHostTest, KeyModeIsEnteredAndRestored) {
  // The master side plays the keyboard: what is written to it arrives as input on the terminal
  // side. O_NOCTTY keeps the pair from becoming the controlling terminal of the test process.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(terminal, &before), 0);
  {
    StandardInput input(terminal);
    host_.terminal.enterKeyMode();
    termios keyMode{};
    ASSERT_EQ(tcgetattr(0, &keyMode), 0);
    EXPECT_EQ(keyMode.c_lflag & (ICANON | ECHO), 0u);
    // With IXON set, the terminal would swallow Ctrl+S (0x13) as flow control; the byte written
    // below must arrive as a key, without a newline after it since ICANON is off.
    EXPECT_EQ(keyMode.c_iflag & IXON, 0u);
    EXPECT_NE(keyMode.c_lflag & ISIG, 0u);
    ASSERT_EQ(write(master, "\x13", 1), 1);
    EXPECT_EQ(host_.terminal.readKey(1000), 0x13);
    host_.terminal.restoreModes();
    // The second call has no saved modes to put back and must change nothing.
    host_.terminal.restoreModes();
  }
  termios after{};
  // Asked through the test's own descriptor, because standard input is the original one again by
  // now.
  ASSERT_EQ(tcgetattr(terminal, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  close(terminal);
  close(master);
}

}  // namespace
}  // namespace kelpod3
