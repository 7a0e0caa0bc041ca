// PosixHost: the Host of a Linux process. Host failures are reduced to
// HostStatus from errno; another process's conflicting fcntl lock counts as
// Locked; character devices, FIFOs and sockets are streams; a working
// directory that no longer exists reads as "/". An open costs the open, one
// fstat and, for a regular file, one lock test; a directory handle is an
// O_PATH descriptor. Threads are the standard library's, waits its
// condition variables, the clock the steady clock.
#pragma once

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
  void writeOutput(const char* data, std::size_t size) override;
  void writeErrorOutput(const char* data, std::size_t size) override;
  TerminalSize terminalSize() override;
  bool utf8Locale() override;
  void enterKeyMode() override;
  void restoreTerminalModes() override;
  std::optional<unsigned char> readKey(int timeoutMs) override;
  void wakeKeyWait() override;
  void discardTypedKeys() override;
  // Also ignores SIGPIPE, so that writing to a pipe nobody reads any more
  // fails as a write instead of killing the run with its output unwritten.
  void watchSignals() override;
  int takeSignal() override;
  HostResult<ThreadHandle> startThread(std::function<void()> body) override;
  void joinThread(ThreadHandle thread) override;
  std::unique_ptr<Wakeup> newWakeup() override;
  std::int64_t monotonicMicros() override;
  void sleepMillis(int ms) override;

 private:
  struct SavedModes;

  HostResult<OpenedFile> openExisting(DirectoryHandle base, const std::string& path, int access,
                                      short lockType);
  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;  // indexed by ThreadHandle; guarded by threadsMutex_
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::unique_ptr<SavedModes> savedModes_;
  std::optional<bool> utf8_;
};

}  // namespace kelpod3
