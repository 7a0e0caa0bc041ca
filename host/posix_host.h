// PosixHost: the Host of a Linux process. Host failures are reduced to
// HostStatus from errno; another process's conflicting fcntl lock counts as
// Locked; character devices, FIFOs and sockets are streams; a working
// directory that no longer exists reads as "/". An open costs the open, one
// fstat and, for a regular file, one lock test; a directory handle is an
// O_PATH descriptor. A stream stays in non-blocking mode and waits for its
// other end with poll, in slices, beside the wake-up pipe of the signals.
// Threads are the standard library's, started with the watched signals
// blocked, so that a signal cuts short the program's own blocking call; waits
// are its condition variables, the clock the steady clock. When the host is
// made, standard descriptors left closed are opened on /dev/null, and a fault
// on the stack (its limit reached) is set to end the process with status 255,
// a message on standard error and the terminal's modes put back.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/host.h"

namespace kelpod3 {

class PosixHost : public Host {
 public:
  PosixHost();
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  HostResult<OpenedFile> openForReading(DirectoryHandle base, const std::string& path) override;
  HostResult<OpenedFile> openForWriting(const std::string& path) override;
  HostStatus createFile(const std::string& path) override;
  HostResult<std::size_t> readFile(FileHandle file, char* buffer, std::size_t size) override;
  HostResult<std::size_t> writeFile(FileHandle file, const char* data, std::size_t size) override;
  HostStatus truncateFile(FileHandle file) override;
  HostResult<std::int64_t> fileSize(FileHandle file) override;
  HostStatus closeFile(FileHandle file) override;
  PathInfo pathInfo(const std::string& path) override;
  HostResult<DirectoryHandle> openDirectory(DirectoryHandle base, const std::string& path) override;
  void closeDirectory(DirectoryHandle directory) override;
  HostResult<std::vector<std::string>> listDirectory(DirectoryHandle base,
                                                     const std::string& path) override;
  int handleLimit() override;
  std::string currentDirectory() override;
  std::optional<std::string> environment(const std::string& name) override;
  bool isTerminal(StdStream stream) override;
  HostResult<std::size_t> writeOutput(const char* data, std::size_t size) override;
  HostResult<std::size_t> writeErrorOutput(const char* data, std::size_t size) override;
  TerminalSize terminalSize() override;
  bool utf8Locale() override;
  void enterKeyMode() override;
  void restoreTerminalModes() override;
  std::optional<unsigned char> readKey(int timeoutMs) override;
  void wakeKeyWait() override;
  void discardTypedKeys() override;
  // Also ignores SIGPIPE, so that writing to a pipe nobody reads any more
  // fails as a write instead of killing the run with its output unwritten,
  // and SIGXFSZ, so that a file at the size limit is a full disk for it.
  void watchSignals() override;
  int takeSignal() override;
  bool signalPending() override;
  void limitClosingWaits(int millis, bool signalled) override;
  HostResult<ThreadHandle> startThread(std::function<void()> body) override;
  void joinThread(ThreadHandle thread) override;
  std::unique_ptr<Wakeup> newWakeup() override;
  std::int64_t monotonicMicros() override;
  void sleepMillis(int ms) override;
  // Falls back to _exit(128 + signal) should the signal not end the process.
  [[noreturn]] void endBySignal(int signal) override;

 private:
  struct SavedModes;

  static constexpr std::size_t kDirectoryBufferSize = 32 * 1024;

  HostResult<OpenedFile> openExisting(DirectoryHandle base, const std::string& path, int access,
                                      short lockType);
  HostStatus waitGivenUp();
  HostStatus waitForStream(int fd, short events);
  void drainWakeups();
  HostResult<std::size_t> writeStandard(int fd, bool stream, const char* data, std::size_t size);
  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;  // indexed by ThreadHandle; guarded by threadsMutex_
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::unique_ptr<SavedModes> savedModes_;
  std::optional<bool> utf8_;
  bool outputStream_ = true;  // standard output is no regular file
  bool errorStream_ = true;
  // The closing's limit on waits (limitClosingWaits); giveUpAt_ is -1 until
  // it starts. Atomic: the drawing thread writes to standard output.
  std::atomic<bool> closing_{false};
  std::atomic<std::int64_t> closingLimitMicros_{0};
  std::atomic<std::int64_t> giveUpAt_{-1};
  // getdents64's buffer, on the heap: a small stack must not break a listing.
  std::unique_ptr<char[]> directoryBuffer_;
};

}  // namespace kelpod3
