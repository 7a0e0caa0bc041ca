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

// The signals that end a run, in the order takeSignal hands them out.
constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<unsigned> pendingSignals{0};
std::atomic<int> signalWakeFd{-1};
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
// directory is refused, a stream is put back into blocking mode, and a
// regular file must not carry another process's lock that conflicts with
// `lockType` over the whole file.
HostStatus checkOpened(int fd, short lockType, struct stat& info) {
  if (fstat(fd, &info) != 0) return statusOf(errno);
  if (S_ISDIR(info.st_mode)) return HostStatus::IsDirectory;
  if (!S_ISREG(info.st_mode)) return fcntl(fd, F_SETFL, 0) == 0 ? HostStatus::Ok : statusOf(errno);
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

void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = retryInterrupted([&] { return write(fd, data, size); });
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

struct PosixHost::SavedModes {
  termios modes;
};

PosixHost::PosixHost() {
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

HostResult<std::size_t> PosixHost::readFile(FileHandle file, char* buffer, std::size_t size) {
  ssize_t count = retryInterrupted([&] { return read(file, buffer, size); });
  if (count < 0) return {statusOf(errno)};
  return {HostStatus::Ok, static_cast<std::size_t>(count)};
}

// A full device or a file at its size limit shows as a short count with
// status Ok; any other refusal as its status with the count taken so far.
HostResult<std::size_t> PosixHost::writeFile(FileHandle file, const char* data, std::size_t size) {
  std::size_t taken = 0;
  while (taken < size) {
    ssize_t written = retryInterrupted([&] { return write(file, data + taken, size - taken); });
    if (written > 0) {
      taken += static_cast<std::size_t>(written);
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

PathInfo PosixHost::pathInfo(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return PathInfo{};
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
  alignas(dirent64) char entries[32 * 1024];
  std::vector<std::string> names;
  int error = 0;
  for (;;) {
    const ssize_t filled =
        retryInterrupted([&] { return getdents64(fd, entries, sizeof entries); });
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

void PosixHost::writeOutput(const char* data, std::size_t size) {
  writeAll(kOutputFd, data, size);
}

void PosixHost::writeErrorOutput(const char* data, std::size_t size) {
  writeAll(kErrorFd, data, size);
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
  tcsetattr(kInputFd, TCSADRAIN, &savedModes_->modes);
  savedModes_.reset();
}

// A signal or wakeKeyWait ends the wait with nullopt; so does the end of input.
std::optional<unsigned char> PosixHost::readKey(int timeoutMs) {
  pollfd fds[] = {{wakeRead_, POLLIN, 0}, {kInputFd, POLLIN, 0}};
  if (poll(fds, std::size(fds), timeoutMs) <= 0) return std::nullopt;
  if (fds[0].revents != 0) {
    char drain[64];
    while (read(wakeRead_, drain, sizeof drain) > 0) {
    }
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
}

int PosixHost::takeSignal() {
  if (pendingSignals.load(std::memory_order_relaxed) == 0) return 0;
  for (int signal : kWatchedSignals) {
    unsigned bit = signalBit(signal);
    if (pendingSignals.fetch_and(~bit) & bit) return signal;
  }
  return 0;
}

// The standard library reports a refused thread by throwing; the seam
// reports it as a status.
HostResult<ThreadHandle> PosixHost::startThread(std::function<void()> body) {
  std::lock_guard lock(threadsMutex_);
  try {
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

}  // namespace kelpod3
