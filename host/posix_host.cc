#include "host/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

namespace kelpod3 {

namespace {

constexpr int kInputFd = 0;
constexpr int kOutputFd = 1;
constexpr int kErrorFd = 2;
// A wait of a stream looks at the signals at least this often, also when
// another thread took the wake-up of a signal.
constexpr int kWaitSliceMillis = 100;
// A pipe takes this many bytes at once whenever it is ready for writing.
constexpr std::size_t kPipeChunk = PIPE_BUF;

// The signals that end a run, in the order takeSignal hands them out.
constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<unsigned> pendingSignals{0};
std::atomic<int> signalWakeFd{-1};
// For the end on a stack that ran out: the terminal's modes to put back, and
// the range of addresses the stack may grow into.
std::atomic<const termios*> modesToRestore{nullptr};
std::atomic<std::uintptr_t> stackTop{0};
std::atomic<std::uintptr_t> stackRoom{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

unsigned signalBit(int signal) {
  for (unsigned i = 0; i < std::size(kWatchedSignals); ++i) {
    if (kWatchedSignals[i] == signal) return 1u << i;
  }
  return 0;
}

// Async-signal-safe: sets a bit and wakes a waiting readKey.
void recordSignal(int signal) {
  int savedErrno = errno;
  pendingSignals.fetch_or(signalBit(signal));
  int fd = signalWakeFd.load();
  if (fd >= 0) {
    char byte = 0;
    ssize_t ignored = write(fd, &byte, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

constexpr char kStackMessage[] = "KELPOD3 cannot go on: the stack ran out.\n";
// Where the handler of SIGSEGV runs, when the stack has no room left.
alignas(16) char alternateStack[64 * 1024];

bool onStack(std::uintptr_t address) {
  constexpr std::uintptr_t kGuardRoom = 1 << 20;
  const std::uintptr_t top = stackTop.load();
  return address < top && top - address <= stackRoom.load() + kGuardRoom;
}

// Async-signal-safe: a fault on the stack is the stack's limit, which ends
// the run as an internal failure (255) with its message and the terminal's
// modes put back; any other fault keeps its default action.
void stackRanOut(int signal, siginfo_t* info, void*) {
  if (!onStack(reinterpret_cast<std::uintptr_t>(info->si_addr))) {
    std::signal(signal, SIG_DFL);
    return;  // the fault happens again, now with the default action
  }
  if (const termios* modes = modesToRestore.load()) tcsetattr(STDIN_FILENO, TCSADRAIN, modes);
  ssize_t ignored = write(STDERR_FILENO, kStackMessage, sizeof kStackMessage - 1);
  (void)ignored;
  _exit(255);
}

void catchStackOverflow() {
  int here = 0;
  stackTop.store(reinterpret_cast<std::uintptr_t>(&here));
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    stackRoom.store(limit.rlim_cur);
  } else {
    stackRoom.store(std::uintptr_t{8} << 20);
  }
  stack_t alternate{};
  alternate.ss_sp = alternateStack;
  alternate.ss_size = sizeof alternateStack;
  if (sigaltstack(&alternate, nullptr) != 0) return;
  struct sigaction action {};
  action.sa_sigaction = stackRanOut;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigaction(SIGSEGV, &action, nullptr);
}

template <typename Call>
auto retryInterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

HostStatus statusOf(int error) {
  switch (error) {
    case ENOENT:
      return HostStatus::NotFound;
    case ENOTDIR:
    case ELOOP:
      return HostStatus::NoSuchDirectory;
    case EISDIR:
      return HostStatus::IsDirectory;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return HostStatus::AccessDenied;
    case EAGAIN:
      return HostStatus::Locked;
    case ENOSPC:
    case EDQUOT:
      return HostStatus::NoSpace;
    case EMFILE:
    case ENFILE:
      return HostStatus::TooManyOpen;
    case ENAMETOOLONG:
      return HostStatus::NameTooLong;
    case EIO:
      return HostStatus::IoError;
    case ENXIO:
    case ENODEV:
      return HostStatus::NoDevice;
    case EPIPE:
      return HostStatus::BrokenPipe;
    default:
      return HostStatus::Other;
  }
}

// A directory that is missing is NotFound, one that is no directory (or a
// link loop) NoSuchDirectory.
HostStatus statusForDirectory(int error) {
  return error == ELOOP ? HostStatus::NoSuchDirectory : statusOf(error);
}

int fdOf(DirectoryHandle base) {
  return base == kWholePath ? AT_FDCWD : base;
}

bool isStream(mode_t mode) {
  return S_ISCHR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

bool isRegularFile(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// A standard descriptor that the parent left closed is opened on /dev/null,
// so that none of the program's own descriptors takes its number (standard
// input then reads as empty, output goes nowhere).
void openClosedStandardDescriptors() {
  for (int fd : {kInputFd, kOutputFd, kErrorFd}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", (fd == kInputFd ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

FileId idOf(const struct stat& info) {
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

OpenedFile openedFile(int fd, const struct stat& info) {
  const bool stream = isStream(info.st_mode);
  return OpenedFile{fd, idOf(info), stream ? FileKind::Stream : FileKind::Ordinary,
                    stream ? 0 : static_cast<std::int64_t>(info.st_size)};
}

class ConditionWakeup : public Wakeup {
 public:
  void wake() override {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    changed_.notify_all();
  }

  bool wait(std::int64_t timeoutMicros) override {
    std::unique_lock lock(mutex_);
    const auto woken = [this] { return woken_; };
    if (timeoutMicros < 0) {
      changed_.wait(lock, woken);
    } else {
      changed_.wait_for(lock, std::chrono::microseconds(timeoutMicros), woken);
    }
    return std::exchange(woken_, false);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool woken_ = false;
};

// Checks a freshly opened descriptor, whose fstat goes into `info`: a
// directory is refused, and a regular file must not carry another process's
// lock that conflicts with `lockType` over the whole file. A stream stays in
// non-blocking mode: its reads and writes wait in waitForStream.
HostStatus checkOpened(int fd, short lockType, struct stat& info) {
  if (fstat(fd, &info) != 0) return statusOf(errno);
  if (S_ISDIR(info.st_mode)) return HostStatus::IsDirectory;
  if (!S_ISREG(info.st_mode)) return HostStatus::Ok;
  struct flock lock {};
  lock.l_type = lockType;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) return HostStatus::Locked;
  return HostStatus::Ok;
}

bool parentIsDirectory(DirectoryHandle base, const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  return fstatat(fdOf(base), parent.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// A missing name, or a link loop at the last component, is NotFound when the
// directory that should hold it exists, and NoSuchDirectory when it does not.
HostStatus statusForPath(int error, DirectoryHandle base, const std::string& path) {
  if (error == ENOENT || error == ELOOP) {
    return parentIsDirectory(base, path) ? HostStatus::NotFound : HostStatus::NoSuchDirectory;
  }
  return statusOf(error);
}

// Blocks the watched signals while it lives, so that a thread started then
// inherits them blocked and every signal goes to the program's own thread,
// where it cuts short a blocking call.
class WatchedSignalsBlocked {
 public:
  WatchedSignalsBlocked() {
    sigset_t watched;
    sigemptyset(&watched);
    for (int signal : kWatchedSignals) sigaddset(&watched, signal);
    pthread_sigmask(SIG_BLOCK, &watched, &previous_);
  }
  ~WatchedSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  WatchedSignalsBlocked(const WatchedSignalsBlocked&) = delete;
  WatchedSignalsBlocked& operator=(const WatchedSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

// During the run: Interrupted while a signal is pending. In the closing: the
// limit starts with the first signal, and Stalled once it has passed.
HostStatus PosixHost::waitGivenUp() {
  if (!closing_.load()) {
    return pendingSignals.load() != 0 ? HostStatus::Interrupted : HostStatus::Ok;
  }
  const std::int64_t now = monotonicMicros();
  std::int64_t giveUpAt = giveUpAt_.load();
  if (giveUpAt < 0 && pendingSignals.load() != 0) {
    giveUpAt_.compare_exchange_strong(giveUpAt, now + closingLimitMicros_.load());
    giveUpAt = giveUpAt_.load();
  }
  return giveUpAt >= 0 && now >= giveUpAt ? HostStatus::Stalled : HostStatus::Ok;
}

// Until `fd` is ready for `events` (or has an error or hang-up for the call
// to tell), in slices; the wake-up pipe ends a slice when a signal comes. A
// stream that is ready is served even when the wait is given up.
HostStatus PosixHost::waitForStream(int fd, short events) {
  for (;;) {
    const HostStatus givenUp = waitGivenUp();
    pollfd fds[] = {{fd, events, 0}, {wakeRead_, POLLIN, 0}};
    const nfds_t count = wakeRead_ >= 0 ? 2 : 1;
    const int ready = poll(fds, count, givenUp == HostStatus::Ok ? kWaitSliceMillis : 0);
    if (ready > 0 && fds[0].revents != 0) return HostStatus::Ok;
    if (ready > 0 && count == 2 && fds[1].revents != 0) drainWakeups();
    if (givenUp != HostStatus::Ok) return givenUp;
  }
}

void PosixHost::drainWakeups() {
  char drain[64];
  while (read(wakeRead_, drain, sizeof drain) > 0) {
  }
}

// A standard descriptor is shared with other processes and stays in
// blocking mode: a stream is written when poll finds it ready, a pipe's
// worth at a time, which a pipe takes without blocking.
HostResult<std::size_t> PosixHost::writeStandard(int fd, bool stream, const char* data,
                                                 std::size_t size) {
  std::size_t taken = 0;
  while (taken < size) {
    if (stream) {
      const HostStatus waited = waitForStream(fd, POLLOUT);
      if (waited != HostStatus::Ok) return {waited, taken};
    }
    const std::size_t piece = stream ? std::min(size - taken, kPipeChunk) : size - taken;
    const ssize_t written = write(fd, data + taken, piece);
    if (written > 0) {
      taken += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return {written == 0 ? HostStatus::NoSpace : statusOf(errno), taken};
  }
  return {HostStatus::Ok, taken};
}

struct PosixHost::SavedModes {
  termios modes;
};

PosixHost::PosixHost() {
  openClosedStandardDescriptors();
  catchStackOverflow();
  outputStream_ = !isRegularFile(kOutputFd);
  errorStream_ = !isRegularFile(kErrorFd);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
}

PosixHost::~PosixHost() {
  int ours = wakeWrite_;
  signalWakeFd.compare_exchange_strong(ours, -1);
  if (wakeRead_ >= 0) close(wakeRead_);
  if (wakeWrite_ >= 0) close(wakeWrite_);
}

HostResult<OpenedFile> PosixHost::openExisting(DirectoryHandle base, const std::string& path,
                                               int access, short lockType) {
  int fd = retryInterrupted(
      [&] { return openat(fdOf(base), path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
  if (fd < 0) {
    // For a read a missing directory on the way is the caller's to tell, so
    // a missing name costs no more calls; a link loop is told apart here.
    const int error = errno;
    if (access == O_RDONLY && error == ENOENT) return {HostStatus::NotFound};
    return {statusForPath(error, base, path)};
  }
  struct stat info {};
  const HostStatus status = checkOpened(fd, lockType, info);
  if (status != HostStatus::Ok) {
    close(fd);
    return {status};
  }
  return {HostStatus::Ok, openedFile(fd, info)};
}

HostResult<OpenedFile> PosixHost::openForReading(DirectoryHandle base, const std::string& path) {
  return openExisting(base, path, O_RDONLY, F_RDLCK);
}

HostResult<OpenedFile> PosixHost::openForWriting(const std::string& path) {
  return openExisting(kWholePath, path, O_WRONLY, F_WRLCK);
}

HostStatus PosixHost::createFile(const std::string& path) {
  int fd = retryInterrupted(
      [&] { return open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666); });
  if (fd < 0) {
    if (errno == ENOSPC || errno == EDQUOT) return HostStatus::DirectoryFull;
    return statusForPath(errno, kWholePath, path);
  }
  return close(fd) == 0 || errno == EINTR ? HostStatus::Ok : statusOf(errno);
}

// A stream, open in non-blocking mode, waits for its bytes; EAGAIN on a
// regular file is another process's mandatory lock.
HostResult<std::size_t> PosixHost::readFile(FileHandle file, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = retryInterrupted([&] { return read(file, buffer, size); });
    if (count >= 0) return {HostStatus::Ok, static_cast<std::size_t>(count)};
    if (errno != EAGAIN || isRegularFile(file)) return {statusOf(errno)};
    const HostStatus waited = waitForStream(file, POLLIN);
    if (waited != HostStatus::Ok) return {waited};
  }
}

// A full device or a file at its size limit shows as a short count with
// status Ok; any other refusal as its status with the count taken so far. A
// stream waits until it takes its bytes.
HostResult<std::size_t> PosixHost::writeFile(FileHandle file, const char* data, std::size_t size) {
  std::size_t taken = 0;
  while (taken < size) {
    ssize_t written = retryInterrupted([&] { return write(file, data + taken, size - taken); });
    if (written > 0) {
      taken += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EAGAIN && !isRegularFile(file)) {
      const HostStatus waited = waitForStream(file, POLLOUT);
      if (waited != HostStatus::Ok) return {waited, taken};
      continue;
    }
    if (written == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
    return {statusOf(errno), taken};
  }
  return {HostStatus::Ok, taken};
}

// A stream has nothing to cut off, so truncating one succeeds.
HostStatus PosixHost::truncateFile(FileHandle file) {
  if (retryInterrupted([&] { return ftruncate(file, 0); }) == 0) return HostStatus::Ok;
  const int error = errno;
  struct stat info {};
  if (error == EINVAL && fstat(file, &info) == 0 && isStream(info.st_mode)) return HostStatus::Ok;
  return statusOf(error);
}

HostResult<std::int64_t> PosixHost::fileSize(FileHandle file) {
  struct stat info {};
  if (fstat(file, &info) != 0) return {statusOf(errno)};
  return {HostStatus::Ok, static_cast<std::int64_t>(info.st_size)};
}

// The descriptor is released even when close reports an error.
HostStatus PosixHost::closeFile(FileHandle file) {
  if (close(file) == 0 || errno == EINTR) return HostStatus::Ok;
  return statusOf(errno);
}

namespace {

// The stat of an absolute path longer than the kernel takes whole, one
// component at a time from the root; -1 when a component cannot be reached.
int statByComponents(const std::string& path, struct stat& info) {
  if (path.empty() || path[0] != '/') return -1;
  int directory = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::size_t start = 1;
  while (directory >= 0) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    if (end == path.size()) {
      const int result = component.empty() ? fstat(directory, &info)
                                           : fstatat(directory, component.c_str(), &info, 0);
      close(directory);
      return result;
    }
    if (!component.empty()) {
      const int next = openat(directory, component.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      close(directory);
      directory = next;
    }
    start = end + 1;
  }
  return -1;
}

}  // namespace

PathInfo PosixHost::pathInfo(const std::string& path) {
  struct stat info {};
  int result = stat(path.c_str(), &info);
  if (result != 0 && errno == ENAMETOOLONG) result = statByComponents(path, info);
  if (result != 0) return PathInfo{};
  PathKind kind = S_ISREG(info.st_mode)   ? PathKind::File
                  : S_ISDIR(info.st_mode) ? PathKind::Directory
                                          : PathKind::Other;
  return PathInfo{kind, idOf(info)};
}

// O_PATH: the handle only anchors names, so it needs no read permission and
// costs the kernel no more than the lookup.
HostResult<DirectoryHandle> PosixHost::openDirectory(DirectoryHandle base,
                                                     const std::string& path) {
  const int fd = retryInterrupted(
      [&] { return openat(fdOf(base), path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return {statusForDirectory(errno)};
  return {HostStatus::Ok, fd};
}

void PosixHost::closeDirectory(DirectoryHandle directory) {
  close(directory);
}

// Read with getdents64 straight into a large buffer: one call takes a whole
// directory of a few hundred names, and no stat of the directory is made.
HostResult<std::vector<std::string>> PosixHost::listDirectory(DirectoryHandle base,
                                                              const std::string& path) {
  const int fd = retryInterrupted([&] {
    return openat(fdOf(base), path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  });
  if (fd < 0) return {statusForDirectory(errno)};
  if (!directoryBuffer_) directoryBuffer_.reset(new char[kDirectoryBufferSize]);
  char* const entries = directoryBuffer_.get();
  std::vector<std::string> names;
  int error = 0;
  for (;;) {
    const ssize_t filled =
        retryInterrupted([&] { return getdents64(fd, entries, kDirectoryBufferSize); });
    if (filled < 0) error = errno;
    if (filled <= 0) break;
    for (ssize_t at = 0; at < filled;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        names.emplace_back(entry->d_name);
      }
      at += entry->d_reclen;
    }
  }
  close(fd);
  if (error != 0) return {statusOf(error)};
  return {HostStatus::Ok, std::move(names)};
}

int PosixHost::handleLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<int>::max()));
}

std::string PosixHost::currentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) return buffer.c_str();
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> PosixHost::environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

bool PosixHost::isTerminal(StdStream stream) {
  return isatty(stream == StdStream::Input ? kInputFd : kOutputFd) == 1;
}

HostResult<std::size_t> PosixHost::writeOutput(const char* data, std::size_t size) {
  return writeStandard(kOutputFd, outputStream_, data, size);
}

HostResult<std::size_t> PosixHost::writeErrorOutput(const char* data, std::size_t size) {
  return writeStandard(kErrorFd, errorStream_, data, size);
}

TerminalSize PosixHost::terminalSize() {
  winsize window{};
  if (ioctl(kOutputFd, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0) {
    return TerminalSize{};
  }
  return TerminalSize{window.ws_col, window.ws_row};
}

// Reads the character set the environment asks for, then puts the locale
// back so that nothing else in the process changes behaviour.
bool PosixHost::utf8Locale() {
  if (!utf8_) {
    std::string previous = std::setlocale(LC_CTYPE, nullptr);
    utf8_ = std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, previous.c_str());
  }
  return *utf8_;
}

void PosixHost::enterKeyMode() {
  termios modes{};
  if (savedModes_ || tcgetattr(kInputFd, &modes) != 0) return;
  savedModes_ = std::make_unique<SavedModes>(SavedModes{modes});
  modesToRestore.store(&savedModes_->modes);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
  // Ctrl+Z and Ctrl+\ are ordinary keys: a run stopped or killed by them
  // would leave the shell a terminal without echo and with its cursor hidden,
  // and a kill would lose the buffered output.
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(kInputFd, TCSADRAIN, &modes);
}

void PosixHost::restoreTerminalModes() {
  if (!savedModes_) return;
  modesToRestore.store(nullptr);
  tcsetattr(kInputFd, TCSADRAIN, &savedModes_->modes);
  savedModes_.reset();
}

// A signal or wakeKeyWait ends the wait with nullopt; so does the end of input.
std::optional<unsigned char> PosixHost::readKey(int timeoutMs) {
  pollfd fds[] = {{wakeRead_, POLLIN, 0}, {kInputFd, POLLIN, 0}};
  if (poll(fds, std::size(fds), timeoutMs) <= 0) return std::nullopt;
  if (fds[0].revents != 0) {
    drainWakeups();
    return std::nullopt;
  }
  unsigned char key = 0;
  if (read(kInputFd, &key, 1) != 1) return std::nullopt;
  return key;
}

void PosixHost::wakeKeyWait() {
  if (wakeWrite_ < 0) return;
  char byte = 0;
  ssize_t ignored = write(wakeWrite_, &byte, 1);
  (void)ignored;
}

void PosixHost::discardTypedKeys() {
  if (isatty(kInputFd) == 1) tcflush(kInputFd, TCIFLUSH);
}

void PosixHost::watchSignals() {
  signalWakeFd.store(wakeWrite_);
  struct sigaction action {};
  action.sa_handler = recordSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signal : kWatchedSignals) sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

int PosixHost::takeSignal() {
  if (pendingSignals.load(std::memory_order_relaxed) == 0) return 0;
  for (int signal : kWatchedSignals) {
    unsigned bit = signalBit(signal);
    if (pendingSignals.fetch_and(~bit) & bit) return signal;
  }
  return 0;
}

bool PosixHost::signalPending() {
  return pendingSignals.load(std::memory_order_relaxed) != 0;
}

void PosixHost::limitClosingWaits(int millis, bool signalled) {
  closingLimitMicros_.store(std::int64_t{millis} * 1000);
  if (signalled) giveUpAt_.store(monotonicMicros() + closingLimitMicros_.load());
  closing_.store(true);
}

// The standard library reports a refused thread by throwing; the seam
// reports it as a status.
HostResult<ThreadHandle> PosixHost::startThread(std::function<void()> body) {
  std::lock_guard lock(threadsMutex_);
  try {
    const WatchedSignalsBlocked blocked;
    threads_.emplace_back(std::move(body));
  } catch (const std::system_error&) {
    return {HostStatus::NoResources};
  } catch (const std::bad_alloc&) {
    return {HostStatus::NoResources};
  }
  return {HostStatus::Ok, static_cast<ThreadHandle>(threads_.size() - 1)};
}

void PosixHost::joinThread(ThreadHandle thread) {
  std::thread joined;
  {
    std::lock_guard lock(threadsMutex_);
    joined = std::move(threads_.at(static_cast<std::size_t>(thread)));
  }
  joined.join();
}

std::unique_ptr<Wakeup> PosixHost::newWakeup() {
  return std::make_unique<ConditionWakeup>();
}

std::int64_t PosixHost::monotonicMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void PosixHost::sleepMillis(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PosixHost::endBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace kelpod3
