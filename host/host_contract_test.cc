// The contract every Host keeps, written once and run against the fake host
// and against the real one on a scratch directory, so that the fake cannot
// drift from what the program meets on a real system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "fake/fake_host.h"
#include "posix/posix_host.h"
#include "testing/locking_child.h"
#include "testing/scratch_directory.h"

namespace kelpod3 {
namespace {

// A build with sanitizers, whose run-time opens descriptors of its own, which
// a descriptor limit at the lowest free one does not leave it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif
#else
constexpr bool kSanitizerBuild = false;
#endif

// What a probe under a resource limit saw: plain data, so that it can come
// back from a child process.
struct LimitProbe {
  int handleLimit = 0;
  HostStatus openForReading = HostStatus::Ok;
  HostStatus openForWriting = HostStatus::Ok;
  HostStatus createFile = HostStatus::Ok;
  HostStatus openDirectory = HostStatus::Ok;
  HostStatus listDirectory = HostStatus::Ok;
};

// Where a test points a standard stream: a pipe whose reader has closed it,
// or a device that takes no more bytes.
enum class Sink { ClosedPipe, FullDevice };

// What standard input is: a terminal, or a pipe whose bytes are the keys.
enum class KeySource { Terminal, Pipe };

// The modes of the terminal on standard input: as they were, the key mode,
// or modes another process set.
enum class Modes { AsBefore, Key, Others };

// What a write to a standard stream that cannot take bytes saw.
struct StreamProbe {
  bool terminal = true;
  HostResult<std::size_t> written{HostStatus::Ok, 99};
  TerminalSize size{0, 0};
};

// What the follower of the stops saw, step by step (see the test), and how
// often the process stopped.
struct StopProbe {
  StopEvent nothing = StopEvent::Continued;
  StopEvent stop = StopEvent::None;
  StopEvent stopStillAskedFor = StopEvent::None;
  StopEvent stopThenContinue = StopEvent::None;
  StopEvent continueHandedOutOnce = StopEvent::Continued;
  StopEvent continueThenStop = StopEvent::None;
  StopEvent afterTheStopObeyed = StopEvent::Continued;
  StopEvent afterAStopTakenBack = StopEvent::Continued;
  int processStops = -1;
};

// A write of three bytes to standard output or standard error, and what the
// terminal says of that stream.
StreamProbe probeStream(Host& host, StdStream stream) {
  StreamWait wait;
  StreamProbe seen;
  seen.terminal = host.terminal.isTerminal(stream);
  seen.written = stream == StdStream::Output ? host.terminal.writeOutput("abc", 3, wait)
                                             : host.terminal.writeErrorOutput("abc", 3, wait);
  seen.size = host.terminal.size();
  return seen;
}

// The fake host, its files under /scratch.
class FakeWorld {
 public:
  FakeWorld() { host_.files.addDirectory("/scratch"); }

  Host& host() { return host_; }
  std::string path(const std::string& relative) const { return "/scratch/" + relative; }
  void file(const std::string& relative, const std::string& bytes) {
    host_.files.addFile(path(relative), bytes);
  }
  void directory(const std::string& relative) { host_.files.addDirectory(path(relative)); }
  void lockByOther(const std::string& relative) { host_.files.setLockedByOther(path(relative)); }
  // A stream whose other end neither writes nor reads, opened by the host.
  FileHandle stalledStream(bool forWriting) {
    host_.files.addCharacterDevice(path("stalled"));
    host_.files.setStalled(path("stalled"));
    const HostResult<OpenedFile> opened =
        forWriting ? host_.files.openForWriting(kWholePath, path("stalled"))
                   : host_.files.openForReading(kWholePath, path("stalled"));
    return opened.ok() ? opened.value.handle : -1;
  }
  // A file on a device that takes no more bytes.
  std::string fullDevice() {
    host_.files.addFile(path("full"), "");
    host_.faultyFiles.faults.diskSpace = 0;
    return path("full");
  }
  // Standard input becomes `source`, with no key typed yet.
  void keysFrom(KeySource source) {
    host_.terminal.setTerminal(StdStream::Input, source == KeySource::Terminal);
  }
  void type(const std::string& keys) { host_.terminal.typeKeys(keys); }
  // The terminal hangs up; a pipe's end is the end of the keys typed.
  void endInput() { host_.terminal.hangUp(); }
  Modes modes() {
    return host_.terminal.inKeyMode()       ? Modes::Key
           : host_.terminal.modesAsBefore() ? Modes::AsBefore
                                            : Modes::Others;
  }
  void othersSetModes() { host_.terminal.setModesByOther(); }
  void raiseSignal(int signal) { host_.signals.raise(signal); }
  void raiseStop() { host_.signals.raiseStop(); }
  void raiseContinue() { host_.signals.raiseContinue(); }
  // Runs `probe` as a process of its own: the signal that ended it, or 0.
  int endingSignalOf(const std::function<void()>& probe) {
    probe();
    return host_.signals.endedBy();
  }
  // Watches the stops and runs `probe`, which follows them, on a thread
  // beside the program; counts the stops obeyed.
  StopProbe followingStops(const std::function<StopProbe()>& probe) {
    host_.signals.watchStops();
    StopProbe seen;
    host_.clock.joinThread(host_.clock.startThread([&] { seen = probe(); }).value);
    seen.processStops = host_.signals.processStops();
    return seen;
  }
  // Writes to `stream` pointed at `sink`.
  StreamProbe writeStandard(StdStream stream, Sink sink) {
    const HostStatus refusal =
        sink == Sink::ClosedPipe ? HostStatus::BrokenPipe : HostStatus::NoSpace;
    if (stream == StdStream::Output) {
      host_.terminal.failOutput(refusal);
    } else {
      host_.terminal.failErrorOutput(refusal);
    }
    return probeStream(host_, stream);
  }
  // Runs `probe` with no handle free below the limit.
  LimitProbe withNoHandleFree(const std::function<LimitProbe(Host&)>& probe) {
    host_.files.maxHandles = 3 + host_.files.openHandleCount() + host_.files.openDirectoryCount();
    return probe(host_);
  }
  // Runs `probe` where no thread can be started.
  HostStatus withNoRoomForAThread(const std::function<HostStatus(Host&)>& probe) {
    host_.clock.threadStart = {HostStatus::NoResources};
    return probe(host_);
  }
  // Runs `probe` where a file may grow to `bytes` and no further.
  std::size_t withFileSizeLimit(std::size_t bytes, const std::function<std::size_t(Host&)>& probe) {
    host_.faultyFiles.faults.diskSpace = bytes;
    return probe(host_);
  }

 private:
  FakeHost host_;
};

// The real host on a scratch directory. Signals it watched are put back to
// their default actions when it goes.
class PosixWorld {
 public:
  ~PosixWorld() {
    while (host_.signals.take() != 0) {
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGPIPE, SIGXFSZ, SIGSEGV}) {
      std::signal(signal, SIG_DFL);
    }
    if (otherEnd_ >= 0) close(otherEnd_);
    if (savedInput_ >= 0) {
      dup2(savedInput_, 0);
      close(savedInput_);
    }
    if (keyWriter_ >= 0) close(keyWriter_);
  }

  Host& host() { return host_; }
  std::string path(const std::string& relative) const { return scratch_.pathOf(relative); }
  void file(const std::string& relative, const std::string& bytes) {
    scratch_.write(relative, bytes);
  }
  void directory(const std::string& relative) { scratch_.makeDirectory(relative); }
  void lockByOther(const std::string& relative) {
    lock_ = std::make_unique<test_support::LockingChild>(path(relative), F_WRLCK);
    ASSERT_TRUE(lock_->locked());
  }
  // A FIFO whose other end the world holds open and never touches.
  FileHandle stalledStream(bool forWriting) {
    const std::string fifo = path("stalled");
    if (mkfifo(fifo.c_str(), 0666) != 0) return -1;
    otherEnd_ = open(fifo.c_str(), (forWriting ? O_RDONLY : O_RDWR) | O_NONBLOCK);
    const HostResult<OpenedFile> opened = forWriting ? host_.files.openForWriting(kWholePath, fifo)
                                                     : host_.files.openForReading(kWholePath, fifo);
    return opened.ok() ? opened.value.handle : -1;
  }
  std::string fullDevice() { return "/dev/full"; }
  // Standard input becomes a pseudo-terminal or a pipe, the world holding the
  // end that types into it; the old one is put back when the world goes.
  void keysFrom(KeySource source) {
    int input = -1;
    if (source == KeySource::Terminal) {
      keyWriter_ = posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(keyWriter_, 0);
      ASSERT_EQ(grantpt(keyWriter_), 0);
      ASSERT_EQ(unlockpt(keyWriter_), 0);
      input = open(ptsname(keyWriter_), O_RDWR | O_NOCTTY);
      ASSERT_EQ(tcgetattr(input, &before_), 0);
    } else {
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      input = ends[0];
      keyWriter_ = ends[1];
    }
    ASSERT_GE(input, 0);
    savedInput_ = dup(0);
    ASSERT_EQ(dup2(input, 0), 0);
    close(input);
  }
  // Returns once the keys wait on standard input (a terminal passes them on
  // a little later); keys typed once the input ended go nowhere.
  void type(const std::string& keys) {
    if (keyWriter_ < 0) return;
    const int waiting = keysWaiting();
    ASSERT_EQ(write(keyWriter_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    for (int tries = 0; keysWaiting() < waiting + static_cast<int>(keys.size()); ++tries) {
      ASSERT_LT(tries, 10'000) << "the typed keys reached standard input";
      usleep(100);
    }
  }
  // Closes the typing end: the terminal hangs up, the pipe ends.
  void endInput() {
    close(keyWriter_);
    keyWriter_ = -1;
  }
  // The key mode: neither lines nor echo.
  Modes modes() {
    termios now{};
    EXPECT_EQ(tcgetattr(0, &now), 0);
    if (now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag) return Modes::AsBefore;
    return (now.c_lflag & (ICANON | ECHO)) == 0 ? Modes::Key : Modes::Others;
  }
  // Lines without echo, as a program asking for a password sets.
  void othersSetModes() {
    termios others = before_;
    others.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    EXPECT_EQ(tcsetattr(0, TCSANOW, &others), 0);
  }
  void raiseSignal(int signal) { raise(signal); }
  void raiseStop() { raise(SIGTSTP); }
  void raiseContinue() { raise(SIGCONT); }
  // Runs `probe` in a forked child: the signal that ended it, or 0.
  int endingSignalOf(const std::function<void()>& probe) {
    const pid_t child = fork();
    if (child == 0) {
      probe();
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  // Watches the stops and runs `probe`, which follows them, in a forked child
  // of a process group of its own (which the kernel lets stop: its parent is
  // in another group of the session), which this process continues whenever
  // it stops; counts how often it did.
  StopProbe followingStops(const std::function<StopProbe()>& probe) {
    int result[2];
    if (pipe(result) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
      close(result[0]);
      setpgid(0, 0);
      host_.signals.watchStops();
      const StopProbe seen = probe();
      ssize_t ignored = write(result[1], &seen, sizeof seen);
      (void)ignored;
      _exit(0);
    }
    close(result[1]);
    int stops = 0;
    int status = 0;
    while (waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
      ++stops;
      kill(child, SIGCONT);
    }
    StopProbe seen{};
    EXPECT_EQ(read(result[0], &seen, sizeof seen), static_cast<ssize_t>(sizeof seen));
    close(result[0]);
    seen.processStops = stops;
    return seen;
  }
  // Writes to `stream` pointed at `sink`, in a forked child with a host of
  // its own, made once the stream is in place.
  StreamProbe writeStandard(StdStream stream, Sink sink) {
    return inChild<StreamProbe>(
        [stream](Host&) {
          PosixHost fresh;
          fresh.signals.watch();
          return probeStream(fresh, stream);
        },
        [stream, sink] {
          int target = -1;
          if (sink == Sink::ClosedPipe) {
            int ends[2];
            if (pipe(ends) != 0) return false;
            close(ends[0]);
            target = ends[1];
          } else {
            target = open("/dev/full", O_WRONLY);
          }
          return target >= 0 && dup2(target, stream == StdStream::Output ? 1 : 2) >= 0;
        });
  }
  // Runs `probe` in a child process whose descriptor limit is the lowest
  // free descriptor, so that no handle is free below the limit.
  LimitProbe withNoHandleFree(const std::function<LimitProbe(Host&)>& probe) {
    return inChild<LimitProbe>(probe, [] {
      const int lowestFree = dup(0);
      close(lowestFree);
      return limit(RLIMIT_NOFILE, static_cast<rlim_t>(lowestFree));
    });
  }
  // Runs `probe` in a child process that may start no process or thread: as
  // the user nobody when the tests run as root, whom the limit would spare.
  HostStatus withNoRoomForAThread(const std::function<HostStatus(Host&)>& probe) {
    return inChild<HostStatus>(probe, [] {
      if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return false;
      return limit(RLIMIT_NPROC, 0);
    });
  }
  // Runs `probe` in a child process whose files may grow to `bytes`.
  std::size_t withFileSizeLimit(std::size_t bytes, const std::function<std::size_t(Host&)>& probe) {
    return inChild<std::size_t>(probe, [=] { return limit(RLIMIT_FSIZE, bytes); });
  }

 private:
  static constexpr uid_t kNobody = 65534;

  static int keysWaiting() {
    int waiting = 0;
    return ioctl(0, FIONREAD, &waiting) == 0 ? waiting : 0;
  }

  static bool limit(int resource, rlim_t value) {
    const rlimit limits{value, value};
    return setrlimit(resource, &limits) == 0;
  }

  // Runs `probe` in a forked child once `setUp` succeeded there; what it
  // returned, plain data, comes back through a pipe.
  template <typename Result>
  Result inChild(const std::function<Result(Host&)>& probe, const std::function<bool()>& setUp) {
    int result[2];
    if (pipe(result) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
      close(result[0]);
      if (setUp()) {
        const Result seen = probe(host_);
        ssize_t ignored = write(result[1], &seen, sizeof seen);
        (void)ignored;
      }
      _exit(0);
    }
    close(result[1]);
    Result seen{};
    const bool reported = read(result[0], &seen, sizeof seen) == sizeof seen;
    close(result[0]);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(reported) << "the child set the limit and reported what it saw";
    return seen;
  }

  test_support::ScratchDirectory scratch_;
  PosixHost host_;
  std::unique_ptr<test_support::LockingChild> lock_;
  int otherEnd_ = -1;
  int savedInput_ = -1;
  int keyWriter_ = -1;
  termios before_{};  // of the pseudo-terminal, when it was opened
};

template <typename World>
class HostContractTest : public ::testing::Test {
 protected:
  World world_;
};

struct WorldNames {
  template <typename World>
  static std::string GetName(int) {
    return std::is_same_v<World, FakeWorld> ? "Fake" : "Posix";
  }
};

using Worlds = ::testing::Types<FakeWorld, PosixWorld>;
TYPED_TEST_SUITE(HostContractTest, Worlds, WorldNames);

TYPED_TEST(HostContractTest, OpensTellMissingPresentAndDirectoryNames) {
  auto& world = this->world_;
  FileSystem& files = world.host().files;
  world.file("list", "12345");
  world.directory("sub");
  struct Case {
    std::string name;
    HostStatus reading;
    HostStatus writing;  // a read leaves a missing directory to the caller
  } cases[] = {
      {"missing", HostStatus::NotFound, HostStatus::NotFound},
      {"nodir/missing", HostStatus::NotFound, HostStatus::NoSuchDirectory},
      {"list/below", HostStatus::NoSuchDirectory, HostStatus::NoSuchDirectory},
      {"sub", HostStatus::IsDirectory, HostStatus::IsDirectory},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files.openForReading(kWholePath, world.path(c.name)).status, c.reading) << c.name;
    EXPECT_EQ(files.openForWriting(kWholePath, world.path(c.name)).status, c.writing) << c.name;
  }

  const HostResult<OpenedFile> list = files.openForReading(kWholePath, world.path("list"));
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list.value.kind, FileKind::Ordinary);
  EXPECT_EQ(list.value.length, 5);
  EXPECT_EQ(list.value.id, files.pathInfo(kWholePath, world.path("list")).id);
  EXPECT_EQ(files.closeFile(list.value.handle), HostStatus::Ok);

  const HostResult<DirectoryHandle> base = files.openDirectory(kWholePath, world.path(""));
  ASSERT_TRUE(base.ok());
  EXPECT_EQ(files.pathInfo(base.value, "list").kind, PathKind::File);
  EXPECT_EQ(files.pathInfo(base.value, "sub").kind, PathKind::Directory);
  EXPECT_EQ(files.pathInfo(base.value, "missing").kind, PathKind::Missing);
  EXPECT_EQ(files.openForReading(base.value, "missing").status, HostStatus::NotFound);
  EXPECT_EQ(files.openDirectory(base.value, "missing").status, HostStatus::NotFound);
  EXPECT_EQ(files.openDirectory(base.value, "list").status, HostStatus::NoSuchDirectory);
  EXPECT_EQ(files.listDirectory(base.value, "missing").status, HostStatus::NotFound);
  EXPECT_EQ(files.listDirectory(base.value, "list").status, HostStatus::NoSuchDirectory);
  EXPECT_EQ(files.createFile(base.value, "nodir/new"), HostStatus::NoSuchDirectory);
  EXPECT_EQ(files.createFile(base.value, "sub/new"), HostStatus::Ok);
  EXPECT_EQ(files.createFile(base.value, "list"), HostStatus::Exists);
  EXPECT_EQ(files.pathInfo(kWholePath, world.path("sub/new")).kind, PathKind::File);
  files.closeDirectory(base.value);
}

TYPED_TEST(HostContractTest, ALockOfAnotherProcessRefusesBothOpens) {
  auto& world = this->world_;
  world.file("shared", "data");
  world.lockByOther("shared");
  EXPECT_EQ(world.host().files.openForReading(kWholePath, world.path("shared")).status,
            HostStatus::Locked);
  EXPECT_EQ(world.host().files.openForWriting(kWholePath, world.path("shared")).status,
            HostStatus::Locked);
}

// During the run a pending signal ends the wait of a stalled stream at once
// and is left for the run to take; in the closing the limit ends it instead.
TYPED_TEST(HostContractTest, AStalledStreamIsInterruptedByASignalAndStalledInTheClosing) {
  for (const bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "write" : "read");
    TypeParam fresh;
    Host& host = fresh.host();
    host.signals.watch();
    const FileHandle stream = fresh.stalledStream(writing);
    ASSERT_GE(stream, 0);
    const std::string block(256 * 1024, 'x');
    char buffer[512];
    auto wait = [&](StreamWait& streamWait) {
      return writing ? host.files.writeFile(stream, block.data(), block.size(), streamWait)
                     : host.files.readFile(stream, buffer, sizeof buffer, streamWait);
    };

    fresh.raiseSignal(SIGTERM);
    StreamWait run;
    EXPECT_EQ(wait(run).status, HostStatus::Interrupted);
    EXPECT_TRUE(host.signals.pending());

    StreamWait closing;
    closing.beginClosing(1000, true, host.clock.monotonicMicros());
    EXPECT_EQ(wait(closing).status, HostStatus::Stalled);
    EXPECT_EQ(host.signals.take(), SIGTERM);
    host.files.closeFile(stream);
  }
}

TYPED_TEST(HostContractTest, NoFreeHandleIsTooManyOpen) {
  if (std::is_same_v<TypeParam, PosixWorld> && kSanitizerBuild) {
    GTEST_SKIP() << "a descriptor limit leaves the sanitizers' run-time no descriptor";
  }
  auto& world = this->world_;
  world.file("list", "x");
  world.directory("sub");
  const std::string list = world.path("list");
  const std::string sub = world.path("sub");
  const std::string created = world.path("new");
  const LimitProbe seen = world.withNoHandleFree([&](Host& limited) {
    FileSystem& files = limited.files;
    return LimitProbe{files.handleLimit(),
                      files.openForReading(kWholePath, list).status,
                      files.openForWriting(kWholePath, list).status,
                      files.createFile(kWholePath, created),
                      files.openDirectory(kWholePath, sub).status,
                      files.listDirectory(kWholePath, sub).status};
  });
  EXPECT_GT(seen.handleLimit, 0);
  EXPECT_EQ(seen.openForReading, HostStatus::TooManyOpen);
  EXPECT_EQ(seen.openForWriting, HostStatus::TooManyOpen);
  EXPECT_EQ(seen.createFile, HostStatus::TooManyOpen);
  EXPECT_EQ(seen.openDirectory, HostStatus::TooManyOpen);
  EXPECT_EQ(seen.listDirectory, HostStatus::TooManyOpen);
}

TYPED_TEST(HostContractTest, NamesBeyondTheLimitsAreTooLong) {
  auto& world = this->world_;
  FileSystem& files = world.host().files;
  const std::string longName(300, 'n');
  std::string longPath;
  while (longPath.size() <= 4096) longPath += "/dir";
  for (const std::string& path : {world.path(longName), longPath}) {
    SCOPED_TRACE(path.size());
    EXPECT_EQ(files.openForReading(kWholePath, path).status, HostStatus::NameTooLong);
    EXPECT_EQ(files.openForWriting(kWholePath, path).status, HostStatus::NameTooLong);
    EXPECT_EQ(files.openDirectory(kWholePath, path).status, HostStatus::NameTooLong);
    EXPECT_EQ(files.createFile(kWholePath, path), HostStatus::NameTooLong);
    EXPECT_EQ(files.pathInfo(kWholePath, path).kind, PathKind::Missing);
  }
}

TYPED_TEST(HostContractTest, NoRoomForAThreadIsNoResources) {
  const HostStatus started = this->world_.withNoRoomForAThread([](Host& limited) {
    const HostResult<ThreadHandle> thread = limited.clock.startThread([] {});
    if (thread.ok()) limited.clock.joinThread(thread.value);
    return thread.status;
  });
  EXPECT_EQ(started, HostStatus::NoResources);
}

// A file at its size limit takes what fits and says so by a short count, as
// a full disk does.
TYPED_TEST(HostContractTest, AFileAtItsSizeLimitTakesWhatFits) {
  auto& world = this->world_;
  world.file("out", "");
  const std::string out = world.path("out");
  const std::size_t taken = world.withFileSizeLimit(5, [&](Host& limited) -> std::size_t {
    limited.signals.watch();
    const HostResult<OpenedFile> file = limited.files.openForWriting(kWholePath, out);
    if (!file.ok()) return 99;
    StreamWait wait;
    const HostResult<std::size_t> written =
        limited.files.writeFile(file.value.handle, "0123456789", 10, wait);
    limited.files.closeFile(file.value.handle);
    return written.ok() ? written.value : 98;
  });
  EXPECT_EQ(taken, 5u);
}

TYPED_TEST(HostContractTest, AFullDeviceTakesNothingAndSaysSoByTheCount) {
  auto& world = this->world_;
  FileSystem& files = world.host().files;
  const HostResult<OpenedFile> full = files.openForWriting(kWholePath, world.fullDevice());
  ASSERT_TRUE(full.ok());
  StreamWait wait;
  const HostResult<std::size_t> written = files.writeFile(full.value.handle, "abc", 3, wait);
  EXPECT_EQ(written.status, HostStatus::Ok);
  EXPECT_EQ(written.value, 0u);
  files.closeFile(full.value.handle);
}

// Before watch an ending signal has its default action and ends the
// process; from watch on it is recorded and the process goes on.
TYPED_TEST(HostContractTest, ASignalBeforeWatchEndsTheProcess) {
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched);
    TypeParam fresh;
    const int ended = fresh.endingSignalOf([&] {
      if (watched) fresh.host().signals.watch();
      fresh.raiseSignal(SIGTERM);
    });
    EXPECT_EQ(ended, watched ? 0 : SIGTERM);
  }
}

// Recorded signals are taken in the order they arrived; a repeat of a
// pending one merges with it, and once taken it may come again.
TYPED_TEST(HostContractTest, SignalsAreTakenInTheOrderTheyArrivedRepeatsMerged) {
  auto& world = this->world_;
  Signals& signals = world.host().signals;
  signals.watch();
  EXPECT_FALSE(signals.pending());
  EXPECT_EQ(signals.take(), 0);
  for (int signal : {SIGHUP, SIGTERM, SIGHUP, SIGUSR1, SIGINT, SIGTERM}) world.raiseSignal(signal);
  for (int signal : {SIGHUP, SIGTERM, SIGUSR1, SIGINT}) {
    EXPECT_TRUE(signals.pending());
    EXPECT_EQ(signals.take(), signal);
  }
  EXPECT_FALSE(signals.pending());
  EXPECT_EQ(signals.take(), 0);
  world.raiseSignal(SIGHUP);
  EXPECT_EQ(signals.take(), SIGHUP);
}

// Of a stop and a continue the later one is handed out; a stop stays asked
// for until it is obeyed or taken back; stopProcess stops the process once
// for a stop still asked for, and not at all for one a continue took back,
// and hands out neither continue again.
TYPED_TEST(HostContractTest, TheLaterOfAStopAndAContinueIsHandedOut) {
  auto& world = this->world_;
  const StopProbe seen = world.followingStops([&] {
    Signals& signals = world.host().signals;
    StopProbe probe;
    probe.nothing = signals.takeStop();
    world.raiseStop();
    probe.stop = signals.takeStop();
    probe.stopStillAskedFor = signals.takeStop();
    world.raiseContinue();
    probe.stopThenContinue = signals.takeStop();
    probe.continueHandedOutOnce = signals.takeStop();
    world.raiseContinue();
    world.raiseStop();
    probe.continueThenStop = signals.takeStop();
    signals.stopProcess();
    probe.afterTheStopObeyed = signals.takeStop();
    world.raiseStop();
    signals.takeStop();
    world.raiseContinue();
    signals.stopProcess();
    probe.afterAStopTakenBack = signals.takeStop();
    return probe;
  });
  EXPECT_EQ(seen.nothing, StopEvent::None);
  EXPECT_EQ(seen.stop, StopEvent::Stop);
  EXPECT_EQ(seen.stopStillAskedFor, StopEvent::Stop);
  EXPECT_EQ(seen.stopThenContinue, StopEvent::Continued);
  EXPECT_EQ(seen.continueHandedOutOnce, StopEvent::None);
  EXPECT_EQ(seen.continueThenStop, StopEvent::Stop);
  EXPECT_EQ(seen.afterTheStopObeyed, StopEvent::None) << "the continue that ended it";
  EXPECT_EQ(seen.afterAStopTakenBack, StopEvent::None) << "the continue that took it back";
  EXPECT_EQ(seen.processStops, 1);
}

// A standard stream that cannot take bytes says why and takes none: a pipe
// whose reader has gone is a broken pipe (not the end of the process), a
// full device no room. Neither is a terminal, whose size is then 80 by 25.
TYPED_TEST(HostContractTest, AStandardStreamThatCannotTakeBytesSaysWhy) {
  struct Case {
    StdStream stream;
    Sink sink;
    HostStatus status;
  } cases[] = {
      {StdStream::Output, Sink::ClosedPipe, HostStatus::BrokenPipe},
      {StdStream::Output, Sink::FullDevice, HostStatus::NoSpace},
      {StdStream::Error, Sink::ClosedPipe, HostStatus::BrokenPipe},
      {StdStream::Error, Sink::FullDevice, HostStatus::NoSpace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.stream == StdStream::Output ? "output " : "error ")
                                    << (c.sink == Sink::ClosedPipe ? "pipe" : "full"));
    TypeParam fresh;
    const StreamProbe seen = fresh.writeStandard(c.stream, c.sink);
    EXPECT_FALSE(seen.terminal);
    EXPECT_EQ(seen.written.status, c.status);
    EXPECT_EQ(seen.written.value, 0u);
    EXPECT_EQ(seen.size.columns, 80);
    EXPECT_EQ(seen.size.rows, 25);
  }
}

// The host's times are in microseconds.
constexpr std::int64_t kMicrosPerMilli = 1000;
// A wait that nothing but a fault lets run its full time.
constexpr int kLongMillis = 10'000;

// Every started thread runs beside its starter, a thread beside the program
// may start and join one of its own, and a join returns after the thread's
// end: each body sleeps before it says it is done.
TYPED_TEST(HostContractTest, AJoinWaitsForTheEndOfTheThread) {
  Clock& clock = this->world_.host().clock;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> done[3] = {false, false, false};
  std::atomic<bool> besideTheCaller[3] = {false, false, false};
  std::atomic<bool> innerDone = false;
  ThreadHandle threads[3] = {};
  for (int i = 0; i < 3; ++i) {
    const HostResult<ThreadHandle> started = clock.startThread([&, i] {
      besideTheCaller[i] = std::this_thread::get_id() != caller;
      if (i == 0) {
        const HostResult<ThreadHandle> inner = clock.startThread([&] {
          clock.sleepMillis(5);
          innerDone = true;
        });
        if (inner.ok()) clock.joinThread(inner.value);
      }
      clock.sleepMillis(10 * (i + 1));
      done[i] = true;
    });
    ASSERT_TRUE(started.ok());
    threads[i] = started.value;
  }
  for (int i = 2; i >= 0; --i) {
    clock.joinThread(threads[i]);
    EXPECT_TRUE(done[i]) << i;
    EXPECT_TRUE(besideTheCaller[i]) << i;
  }
  EXPECT_TRUE(innerDone);
}

// A wake ends the wait in progress, or else the next one, and that one
// only; a wait nothing wakes ends by its time and says so.
TYPED_TEST(HostContractTest, AWakeEndsOneWaitEarlyAndAnUnwokenWaitEndsByItsTime) {
  Clock& clock = this->world_.host().clock;
  struct Case {
    const char* name;
    bool wakeFirst;        // wake before the wait
    bool wakeFromThread;   // wake from a thread beside, 20 ms after its start
    std::int64_t timeout;  // of the first wait, in microseconds
    bool woken;
  } cases[] = {
      {"nothing wakes", false, false, 30 * kMicrosPerMilli, false},
      {"woken before the wait", true, false, kLongMillis * kMicrosPerMilli, true},
      {"woken during a timed wait", false, true, kLongMillis * kMicrosPerMilli, true},
      {"woken during an endless wait", false, true, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Wakeup> wakeup = clock.newWakeup();
    if (c.wakeFirst) wakeup->wake();
    HostResult<ThreadHandle> waker{HostStatus::NoResources};
    const std::int64_t start = clock.monotonicMicros();
    if (c.wakeFromThread) {
      waker = clock.startThread([&] {
        clock.sleepMillis(20);
        wakeup->wake();
      });
      ASSERT_TRUE(waker.ok());
    }
    EXPECT_EQ(wakeup->wait(c.timeout), c.woken);
    const std::int64_t waited = clock.monotonicMicros() - start;
    if (c.woken) {
      EXPECT_LT(waited, kLongMillis * kMicrosPerMilli);
    } else {
      EXPECT_GE(waited, c.timeout);
    }
    if (waker.ok()) clock.joinThread(waker.value);

    const std::int64_t next = clock.monotonicMicros();
    EXPECT_FALSE(wakeup->wait(30 * kMicrosPerMilli)) << "a wake ends one wait";
    EXPECT_GE(clock.monotonicMicros() - next, 30 * kMicrosPerMilli);
  }
}

TYPED_TEST(HostContractTest, ASleepAdvancesTheMonotonicTimeByItsLength) {
  Clock& clock = this->world_.host().clock;
  for (const int ms : {0, 1, 25}) {
    SCOPED_TRACE(ms);
    const std::int64_t before = clock.monotonicMicros();
    clock.sleepMillis(ms);
    const std::int64_t after = clock.monotonicMicros();
    EXPECT_GE(after - before, ms * kMicrosPerMilli);
    EXPECT_GE(clock.monotonicMicros(), after);
  }
}

// Keys come as typed, byte for byte (in the key mode Ctrl+Z and Ctrl+\ are
// ordinary keys); at the input's end readKey finds it, inputEnded says so,
// and every later readKey returns nothing at once.
TYPED_TEST(HostContractTest, KeysComeAsTypedUntilTheInputsEnd) {
  const std::string typed = "a\x1a\x1c\x1b\xff";
  for (const KeySource source : {KeySource::Terminal, KeySource::Pipe}) {
    SCOPED_TRACE(source == KeySource::Terminal ? "terminal" : "pipe");
    TypeParam fresh;
    Terminal& terminal = fresh.host().terminal;
    fresh.keysFrom(source);
    if (source == KeySource::Terminal) terminal.enterKeyMode();
    fresh.type(typed);
    for (const char key : typed) {
      EXPECT_EQ(terminal.readKey(kLongMillis), static_cast<unsigned char>(key));
    }
    EXPECT_FALSE(terminal.inputEnded());

    fresh.endInput();
    EXPECT_EQ(terminal.readKey(kLongMillis), std::nullopt);
    EXPECT_TRUE(terminal.inputEnded());
    fresh.type("z");
    const std::int64_t start = fresh.host().clock.monotonicMicros();
    EXPECT_EQ(terminal.readKey(kLongMillis), std::nullopt);
    EXPECT_LT(fresh.host().clock.monotonicMicros() - start, kLongMillis * kMicrosPerMilli);
    EXPECT_TRUE(terminal.inputEnded());
    terminal.restoreModes();
  }
}

// A key wait on a terminal ends with nothing by its time, by a wakeKeyWait
// before it or during it, and by a watched signal; none of them is the
// input's end, and each ends one wait only.
TYPED_TEST(HostContractTest, AKeyWaitEndsByItsTimeAWakeOrASignal) {
  struct Case {
    const char* name;
    int timeoutMs;
    std::function<void(TypeParam&)> before;  // before the wait
    bool wakeFromThread;                     // wakeKeyWait 20 ms after a thread's start
    int atLeastMs;                           // the wait's least length
  };
  const Case cases[] = {
      {"its time", 30, [](TypeParam&) {}, false, 30},
      {"a wake before it", kLongMillis, [](TypeParam& w) { w.host().terminal.wakeKeyWait(); },
       false, 0},
      {"a wake during it", kLongMillis, [](TypeParam&) {}, true, 20},
      {"a watched signal", kLongMillis, [](TypeParam& w) { w.raiseSignal(SIGINT); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypeParam fresh;
    Host& host = fresh.host();
    host.signals.watch();
    fresh.keysFrom(KeySource::Terminal);
    host.terminal.enterKeyMode();
    c.before(fresh);
    HostResult<ThreadHandle> waker{HostStatus::NoResources};
    const std::int64_t start = host.clock.monotonicMicros();
    if (c.wakeFromThread) {
      waker = host.clock.startThread([&] {
        host.clock.sleepMillis(20);
        host.terminal.wakeKeyWait();
      });
      ASSERT_TRUE(waker.ok());
    }
    EXPECT_EQ(host.terminal.readKey(c.timeoutMs), std::nullopt);
    const std::int64_t waited = host.clock.monotonicMicros() - start;
    EXPECT_GE(waited, c.atLeastMs * kMicrosPerMilli);
    EXPECT_LT(waited, kLongMillis * kMicrosPerMilli);
    if (waker.ok()) host.clock.joinThread(waker.value);
    EXPECT_FALSE(host.terminal.inputEnded());

    const std::int64_t next = host.clock.monotonicMicros();
    EXPECT_EQ(host.terminal.readKey(30), std::nullopt);
    EXPECT_GE(host.clock.monotonicMicros() - next, 30 * kMicrosPerMilli) << "one wait ended";
    fresh.type("k");
    EXPECT_EQ(host.terminal.readKey(kLongMillis), 'k');
    host.terminal.restoreModes();
    while (host.signals.take() != 0) {
    }
  }
}

TYPED_TEST(HostContractTest, KeysTypedButNotReadAreDiscarded) {
  auto& world = this->world_;
  Terminal& terminal = world.host().terminal;
  world.keysFrom(KeySource::Terminal);
  terminal.enterKeyMode();
  world.type("xy");
  terminal.discardTypedKeys();
  world.type("z");
  EXPECT_EQ(terminal.readKey(kLongMillis), 'z');
  terminal.restoreModes();
}

// The key mode is entered and restored; around a stop the follower of the
// stops puts the saved modes back and sets the key mode again, whatever
// others set meanwhile; restoreModes is harmless when none were saved.
TYPED_TEST(HostContractTest, TheKeyModeIsEnteredLeftResumedAndRestored) {
  auto& world = this->world_;
  Host& host = world.host();
  world.keysFrom(KeySource::Terminal);
  host.terminal.restoreModes();
  EXPECT_EQ(world.modes(), Modes::AsBefore);
  host.terminal.enterKeyMode();
  EXPECT_EQ(world.modes(), Modes::Key);

  std::vector<Modes> followed;
  const HostResult<ThreadHandle> follower = host.clock.startThread([&] {
    host.terminal.leaveKeyMode();
    followed.push_back(world.modes());
    world.othersSetModes();
    host.terminal.resumeKeyMode();
    followed.push_back(world.modes());
    world.othersSetModes();
    host.terminal.leaveKeyMode();
    followed.push_back(world.modes());
    host.terminal.resumeKeyMode();
    followed.push_back(world.modes());
  });
  ASSERT_TRUE(follower.ok());
  host.clock.joinThread(follower.value);
  EXPECT_EQ(followed,
            (std::vector<Modes>{Modes::AsBefore, Modes::Key, Modes::AsBefore, Modes::Key}));

  world.othersSetModes();
  host.terminal.restoreModes();
  EXPECT_EQ(world.modes(), Modes::AsBefore);
  host.terminal.restoreModes();
  EXPECT_EQ(world.modes(), Modes::AsBefore);
}

}  // namespace
}  // namespace kelpod3
