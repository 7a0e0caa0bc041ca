#include "posix/posix_terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstring>
#include <iterator>
#include <string>

#include "posix/posix_stack_guard.h"
#include "posix/posix_status.h"

namespace kelpod3 {

namespace {

constexpr int kInputFd = 0;
constexpr int kOutputFd = 1;
constexpr int kErrorFd = 2;
// A pipe takes this many bytes at once whenever it is ready for writing.
constexpr std::size_t kPipeChunk = PIPE_BUF;

// Whether a write to `fd` may have to wait for a reader: every kind of file
// but a regular file, a block device and the null device, which take every
// write at once.
bool mayStall(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return true;
  if (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)) return false;
  struct stat null {};
  return !(S_ISCHR(info.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           info.st_rdev == null.st_rdev);
}

}  // namespace

PosixTerminal::PosixTerminal(PosixStreamPoll& poll, PosixWakePipe& wakePipe)
    : poll_(poll),
      wakePipe_(wakePipe),
      outputStream_(mayStall(kOutputFd)),
      errorStream_(mayStall(kErrorFd)) {}

PosixTerminal::~PosixTerminal() {
  if (savedModes_) setModesToRestoreOnFault(nullptr);
}

HostResult<std::size_t> PosixTerminal::writeStandard(int fd, bool stream, const char* data,
                                                     std::size_t size, StreamWait& wait) {
  std::size_t taken = 0;
  while (taken < size) {
    if (stream) {
      const HostStatus waited = poll_.waitFor(fd, POLLOUT, wait);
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

bool PosixTerminal::isTerminal(StdStream stream) {
  const int fd = stream == StdStream::Input    ? kInputFd
                 : stream == StdStream::Output ? kOutputFd
                                               : kErrorFd;
  return isatty(fd) == 1;
}

bool PosixTerminal::errorOnOutputTerminal() {
  struct stat output {};
  struct stat error {};
  return isatty(kOutputFd) == 1 && isatty(kErrorFd) == 1 && fstat(kOutputFd, &output) == 0 &&
         fstat(kErrorFd, &error) == 0 && output.st_rdev == error.st_rdev;
}

HostResult<std::size_t> PosixTerminal::writeOutput(const char* data, std::size_t size,
                                                   StreamWait& wait) {
  return writeStandard(kOutputFd, outputStream_, data, size, wait);
}

HostResult<std::size_t> PosixTerminal::writeErrorOutput(const char* data, std::size_t size,
                                                        StreamWait& wait) {
  return writeStandard(kErrorFd, errorStream_, data, size, wait);
}

TerminalSize PosixTerminal::size() {
  winsize window{};
  if (ioctl(kOutputFd, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0) {
    return TerminalSize{};
  }
  return TerminalSize{window.ws_col, window.ws_row};
}

// Reads the character set the environment asks for, then puts the locale
// back so that nothing else in the process changes behaviour.
bool PosixTerminal::utf8Locale() {
  if (!utf8_) {
    std::string previous = std::setlocale(LC_CTYPE, nullptr);
    utf8_ = std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, previous.c_str());
  }
  return *utf8_;
}

void PosixTerminal::enterKeyMode() {
  termios modes{};
  if (savedModes_ || tcgetattr(kInputFd, &modes) != 0) return;
  savedModes_ = std::make_unique<termios>(modes);
  setModesToRestoreOnFault(savedModes_.get());
  setKeyMode();
}

// The key mode made from the saved modes.
void PosixTerminal::setKeyMode() {
  termios modes = *savedModes_;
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

void PosixTerminal::restoreModes() {
  if (!savedModes_) return;
  setModesToRestoreOnFault(nullptr);
  tcsetattr(kInputFd, TCSADRAIN, savedModes_.get());
  savedModes_.reset();
}

// With SIGTTOU blocked, so that the modes are put back also when the shell
// has taken the terminal back already, instead of the process being stopped
// for it there and then.
void PosixTerminal::leaveKeyMode() {
  if (!savedModes_) return;
  sigset_t backgroundOutput;
  sigset_t previous;
  sigemptyset(&backgroundOutput);
  sigaddset(&backgroundOutput, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &backgroundOutput, &previous);
  tcsetattr(kInputFd, TCSADRAIN, savedModes_.get());
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void PosixTerminal::resumeKeyMode() {
  if (savedModes_) setKeyMode();
}

// A signal or wakeKeyWait ends the wait with nullopt; so does the end of
// input, which is kept: a terminal that hung up (its other side closed, or a
// read of no byte, or EIO) is polled no more.
std::optional<unsigned char> PosixTerminal::readKey(int timeoutMs) {
  if (inputEnded_) return std::nullopt;
  pollfd fds[] = {{wakePipe_.readEnd(), POLLIN, 0}, {kInputFd, POLLIN, 0}};
  if (::poll(fds, std::size(fds), timeoutMs) <= 0) return std::nullopt;
  if (fds[0].revents != 0) {
    wakePipe_.drain();
    return std::nullopt;
  }
  unsigned char key = 0;
  const ssize_t count = read(kInputFd, &key, 1);
  if (count == 1) return key;
  if (count == 0 || (errno != EINTR && errno != EAGAIN)) inputEnded_ = true;
  return std::nullopt;
}

bool PosixTerminal::inputEnded() {
  return inputEnded_;
}

void PosixTerminal::wakeKeyWait() {
  wakePipe_.wake();
}

void PosixTerminal::discardTypedKeys() {
  if (isatty(kInputFd) == 1) tcflush(kInputFd, TCIFLUSH);
}

}  // namespace kelpod3
