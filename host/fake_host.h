// FakeHost: an in-memory Host for the tests, composed of parts a test can
// reach and set up on their own: `files` (a file system with faults and a
// call log), `terminal` (standard streams, keys, modes, captured output),
// `signals` and `clock` (the time, threads and waits; see FakeClock). It
// implements Host by handing each call to its part; the shorthands below
// reach the parts for the most common setups. Every method is safe to call
// from several threads.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host/fake_clock.h"
#include "host/fake_file_system.h"
#include "host/fake_signals.h"
#include "host/fake_terminal.h"
#include "host/host.h"

namespace kelpod3 {

class FakeHost : public Host {
 public:
  using Fault = FakeFault;
  using Faults = FakeFileSystem::Faults;

  FakeClock clock;
  FakeFileSystem files;
  FakeTerminal terminal{clock};
  FakeSignals signals{terminal};
  Faults& faults = files.faults;

  void setEnvironment(const std::string& name, const std::string& value);

  // Shorthands for the parts.
  void addDirectory(const std::string& path) { files.addDirectory(path); }
  void addFile(const std::string& path, const std::string& bytes) { files.addFile(path, bytes); }
  void addCharacterDevice(const std::string& path, const std::string& input = {}) {
    files.addCharacterDevice(path, input);
  }
  void addHardLink(const std::string& existing, const std::string& newPath) {
    files.addHardLink(existing, newPath);
  }
  void addSymlink(const std::string& path, const std::string& target) {
    files.addSymlink(path, target);
  }
  void remove(const std::string& path) { files.remove(path); }
  std::optional<std::string> contents(const std::string& path) const {
    return files.contents(path);
  }
  bool exists(const std::string& path) const { return files.exists(path); }
  void setReadOnly(const std::string& path) { files.setReadOnly(path); }
  void setUnreadable(const std::string& path) { files.setUnreadable(path); }
  void setLockedByOther(const std::string& path) { files.setLockedByOther(path); }
  void setStalled(const std::string& path) { files.setStalled(path); }
  void setCurrentDirectory(const std::string& path) { files.setCurrentDirectory(path); }
  FakeFileSystem::CallLog callLog() const { return files.callLog(); }
  int openHandleCount() const { return files.openHandleCount(); }
  int openDirectoryCount() const { return files.openDirectoryCount(); }
  std::vector<FileHandle> openHandles() const { return files.openHandles(); }
  std::optional<std::string> handlePath(FileHandle file) const { return files.handlePath(file); }
  void setTerminal(StdStream stream, bool isTerminal) { terminal.setTerminal(stream, isTerminal); }
  void setTerminalSize(TerminalSize size) { terminal.setSize(size); }
  void setUtf8Locale(bool utf8) { terminal.setUtf8Locale(utf8); }
  std::string output() const { return terminal.output(); }
  std::string errorOutput() const { return terminal.errorOutput(); }
  void clearOutput() { terminal.clearOutput(); }
  bool modesAsBefore() const { return terminal.modesAsBefore(); }
  void typeKeys(const std::string& bytes) { terminal.typeKeys(bytes); }
  void raiseSignal(int signal) { signals.raise(signal); }
  void onTakeSignal(std::function<int()> hook) { signals.onTake(std::move(hook)); }
  void advanceClock(std::int64_t micros) { clock.advance(micros); }

  // Host.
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
  void watchSignals() override;
  int takeSignal() override;
  bool signalPending() override;
  // Records the call (closingWaitsLimited); a stalled stream's wait then
  // runs out at once.
  void limitClosingWaits(int millis, bool signalled) override;
  bool closingWaitsLimited() const;
  HostResult<ThreadHandle> startThread(std::function<void()> body) override;
  void joinThread(ThreadHandle thread) override;
  std::unique_ptr<Wakeup> newWakeup() override;
  std::int64_t monotonicMicros() override;
  void sleepMillis(int ms) override;
  // Records the signal (endedBySignal) and returns.
  void endBySignal(int signal) override;
  // The signal of the last endBySignal, or 0.
  int endedBySignal() const;

 private:
  // How a wait of a stalled stream ends: Interrupted while a signal is
  // pending during the run, Stalled in the closing; a wait that the real host
  // would never end ends Stalled as well, so that a test cannot hang.
  HostStatus stalledWait() const;

  mutable std::mutex mutex_;
  std::map<std::string, std::string> environment_;
  bool closingWaitsLimited_ = false;
};

}  // namespace kelpod3
