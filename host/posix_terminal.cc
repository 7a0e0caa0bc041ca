#include "host/posix_terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <iterator>
#include <string>

#include "host/posix_stack_guard.h"
#include "host/posix_status.h"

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
  return isatty(stream == StdStream::Input ? kInputFd : kOutputFd) == 1;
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

// A signal or wakeKeyWait ends the wait with nullopt; so does the end of input.
std::optional<unsigned char> PosixTerminal::readKey(int timeoutMs) {
  pollfd fds[] = {{wakePipe_.readEnd(), POLLIN, 0}, {kInputFd, POLLIN, 0}};
  if (::poll(fds, std::size(fds), timeoutMs) <= 0) return std::nullopt;
  if (fds[0].revents != 0) {
    wakePipe_.drain();
    return std::nullopt;
  }
  unsigned char key = 0;
  if (read(kInputFd, &key, 1) != 1) return std::nullopt;
  return key;
}

void PosixTerminal::wakeKeyWait() {
  wakePipe_.wake();
}

void PosixTerminal::discardTypedKeys() {
  if (isatty(kInputFd) == 1) tcflush(kInputFd, TCIFLUSH);
}

}  // namespace kelpod3
