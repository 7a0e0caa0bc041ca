// FakeHost: an in-memory Host for the tests. It holds a file system of exact
// "/"-separated paths (no case folding), a scripted terminal, queued signals and
// a clock that moves only when told to, and it can inject faults and log calls.
// Every method is safe to call from several threads (the keyboard watch reads keys).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace kelpod3 {

class FakeHost : public Host {
 public:
  // A fault strikes once `after` calls of its kind have passed, and from then
  // on every call of that kind fails with `status`. Ok means no fault.
  struct Fault {
    HostStatus status = HostStatus::Ok;
    int after = 0;
  };

  struct Faults {
    // Bytes the disk still takes (every byte written uses one); a write takes
    // what fits and returns the short count. nullopt: no limit.
    std::optional<std::size_t> diskSpace;
    Fault open;    // openForReading and openForWriting, e.g. TooManyOpen
    Fault create;  // createFile, e.g. DirectoryFull
    Fault read;    // e.g. IoError or Locked
    Fault write;   // e.g. AccessDenied or Locked
    Fault truncate;
    Fault close;  // the handle is released all the same
  };

  struct CallLog {
    int reads = 0;
    std::vector<std::size_t> writeSizes;  // one entry per writeFile call
    int truncations = 0;
  };

  FakeHost();

  // File system setup and inspection. Paths are absolute; parents are made.
  void addDirectory(const std::string& path);
  void addFile(const std::string& path, const std::string& bytes);
  // A character device acts as a file holding `input` (what is written to it
  // shows in contents()), except that its size reads as 0 and truncation
  // leaves it alone.
  void addCharacterDevice(const std::string& path, const std::string& input = {});
  void addHardLink(const std::string& existing, const std::string& newPath);
  void addSymlink(const std::string& path, const std::string& target);
  void remove(const std::string& path);
  // The bytes of the file (links followed); nullopt when it is no file.
  std::optional<std::string> contents(const std::string& path) const;
  bool exists(const std::string& path) const;

  // Attributes of the file or directory that `path` names (links followed):
  // read-only refuses writing a file and creating in a directory; unreadable
  // refuses reading a file and listing a directory; locked refuses both opens.
  void setReadOnly(const std::string& path);
  void setUnreadable(const std::string& path);
  void setLockedByOther(const std::string& path);

  Faults faults;

  CallLog callLog() const;
  int openHandleCount() const;
  std::vector<FileHandle> openHandles() const;
  // The path a handle was opened with, or nullopt when it is not open.
  std::optional<std::string> handlePath(FileHandle file) const;

  // Process.
  void setCurrentDirectory(const std::string& path);
  void setEnvironment(const std::string& name, const std::string& value);

  // Terminal.
  void setTerminal(StdStream stream, bool terminal);
  void setTerminalSize(TerminalSize size);
  void setUtf8Locale(bool utf8);
  std::string output() const;
  std::string errorOutput() const;
  void clearOutput();
  int keyModeEntries() const;
  int keyModeRestores() const;  // restores that put saved modes back
  bool modesAsBefore() const;   // not left in key mode
  void typeKeys(const std::string& bytes);
  int discardCount() const;
  // Runs before each readKey, outside the host's lock (it may type keys).
  void onReadKey(std::function<void()> hook);

  // Signals. raiseSignal also wakes a waiting readKey, as a real signal does.
  void raiseSignal(int signal);
  bool signalsWatched() const;
  // Runs before each takeSignal; a nonzero result is raised first.
  void onTakeSignal(std::function<int()> hook);

  // Clock.
  void advanceClock(std::int64_t micros);
  std::vector<int> sleeps() const;

  // Host.
  HostResult<FileHandle> openForReading(const std::string& path) override;
  HostResult<FileHandle> openForWriting(const std::string& path) override;
  HostStatus createFile(const std::string& path) override;
  HostResult<std::size_t> readFile(FileHandle file, char* buffer, std::size_t size) override;
  HostResult<std::size_t> writeFile(FileHandle file, const char* data, std::size_t size) override;
  HostStatus truncateFile(FileHandle file) override;
  HostResult<std::int64_t> fileSize(FileHandle file) override;
  bool isCharacterDevice(FileHandle file) override;
  FileId fileId(FileHandle file) override;
  HostStatus closeFile(FileHandle file) override;
  PathInfo pathInfo(const std::string& path) override;
  HostResult<std::vector<std::string>> listDirectory(const std::string& path) override;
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
  void watchSignals() override;
  int takeSignal() override;
  std::int64_t monotonicMicros() override;
  void sleepMillis(int ms) override;
  // Records the signal (endedBySignal) and returns.
  void endBySignal(int signal) override;
  // The signal of the last endBySignal, or 0.
  int endedBySignal() const;

 private:
  enum class NodeKind { File, Directory, CharacterDevice };
  struct Node {
    NodeKind kind = NodeKind::File;
    FileId id;
    std::string bytes;
    bool readOnly = false;
    bool unreadable = false;
    bool locked = false;
  };
  // A name in the tree: a node, or a symbolic link to a path.
  struct Entry {
    std::shared_ptr<Node> node;
    std::string linkTarget;
  };
  // Where a path leads: the canonical path of its last component and the
  // node there (null when it is missing). status tells why a path failed.
  struct Resolution {
    HostStatus status = HostStatus::Ok;
    std::string path;
    std::shared_ptr<Node> node;
  };
  struct OpenFile {
    std::string path;
    std::shared_ptr<Node> node;
    bool writing = false;
    std::size_t position = 0;
  };

  Resolution resolve(const std::string& path, bool followLast) const;
  std::shared_ptr<Node> newNode(NodeKind kind);
  std::shared_ptr<Node> makeDirectories(const std::string& path);
  Entry& addEntry(const std::string& path);
  std::shared_ptr<Node> nodeAt(const std::string& path) const;
  HostResult<FileHandle> open(const std::string& path, bool writing);
  FileHandle newHandle(const std::string& path, std::shared_ptr<Node> node, bool writing);
  OpenFile* openFile(FileHandle file);

  mutable std::mutex mutex_;
  std::condition_variable keyWait_;
  std::map<std::string, Entry> entries_;
  std::uint64_t nextInode_ = 1;
  std::map<FileHandle, OpenFile> handles_;
  CallLog log_;
  std::string currentDirectory_ = "/";
  std::map<std::string, std::string> environment_;
  bool inputTerminal_ = false;
  bool outputTerminal_ = false;
  TerminalSize terminalSize_;
  bool utf8_ = false;
  std::string output_;
  std::string errorOutput_;
  int keyModeEntries_ = 0;
  int keyModeRestores_ = 0;
  bool inKeyMode_ = false;
  std::deque<unsigned char> keys_;
  bool wakePending_ = false;
  int discards_ = 0;
  std::function<void()> readKeyHook_;
  std::deque<int> signals_;
  bool signalsWatched_ = false;
  std::function<int()> takeSignalHook_;
  std::int64_t clockMicros_ = 0;
  std::vector<int> sleeps_;
  int endedBySignal_ = 0;
};

}  // namespace kelpod3
