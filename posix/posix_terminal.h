// PosixTerminal: the Terminal of a Linux process. Standard output and
// standard error stay in blocking mode, as other processes share them: when
// one may have a reader to wait for (a stream: anything but a regular file, a
// block device or the null device) it is written when poll finds it ready, a
// pipe's worth at a time, which a pipe takes without blocking. A key wait
// polls standard input beside the wake-up pipe, which a signal or wakeKeyWait
// writes to. Whether standard output and standard error are streams is read
// when the terminal is made.
#pragma once

#include <termios.h>

#include <atomic>
#include <memory>
#include <optional>

#include "host/terminal.h"
#include "posix/posix_stream_poll.h"
#include "posix/posix_wake_pipe.h"

namespace kelpod3 {

class PosixTerminal : public Terminal {
 public:
  PosixTerminal(PosixStreamPoll& poll, PosixWakePipe& wakePipe);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool isTerminal(StdStream stream) override;
  bool errorOnOutputTerminal() override;
  HostResult<std::size_t> writeOutput(const char* data, std::size_t size,
                                      StreamWait& wait) override;
  HostResult<std::size_t> writeErrorOutput(const char* data, std::size_t size,
                                           StreamWait& wait) override;
  TerminalSize size() override;
  bool utf8Locale() override;
  void enterKeyMode() override;
  void restoreModes() override;
  void leaveKeyMode() override;
  void resumeKeyMode() override;
  std::optional<unsigned char> readKey(int timeoutMs) override;
  bool inputEnded() override;
  void wakeKeyWait() override;
  void discardTypedKeys() override;

 private:
  HostResult<std::size_t> writeStandard(int fd, bool stream, const char* data, std::size_t size,
                                        StreamWait& wait);

  void setKeyMode();

  PosixStreamPoll& poll_;
  PosixWakePipe& wakePipe_;
  std::unique_ptr<termios> savedModes_;
  std::atomic<bool> inputEnded_{false};  // read by the program, set by the key reader
  std::optional<bool> utf8_;
  bool outputStream_ = true;  // standard output is no regular file
  bool errorStream_ = true;
};

}  // namespace kelpod3
