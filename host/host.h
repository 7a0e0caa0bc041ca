// The host seam: every call the program makes to the operating system goes
// through a Host (files, directories, terminal, signals, clock). PosixHost is
// the real one; FakeHost serves the tests and can inject faults. Paths here
// are host paths ("/home/sysop/bbs/FILES.BBS"), already mapped from DOS names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelpod3 {

// What the host reports when a call fails, reduced to the conditions the
// program tells apart. Ok means the call succeeded.
enum class HostStatus {
  Ok,
  NotFound,         // the last component does not exist
  NoSuchDirectory,  // a directory of the path is missing or is not a directory
  IsDirectory,      // a directory where a file was wanted
  AccessDenied,     // permissions, read-only file system, immutable file
  Locked,           // another process holds a conflicting lock
  NoSpace,          // the device or quota is full
  DirectoryFull,    // no room for another directory entry
  TooManyOpen,      // no free file handle
  NameTooLong,
  IoError,
  Other,
};

template <typename T>
struct HostResult {
  HostStatus status = HostStatus::Ok;
  T value{};
  bool ok() const { return status == HostStatus::Ok; }
};

using FileHandle = int;

// Identity of a host file: equal for every name of the same file.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

enum class PathKind { Missing, File, Directory, Other };

struct PathInfo {
  PathKind kind = PathKind::Missing;
  FileId id;
};

enum class StdStream { Input, Output };

struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

class Host {
 public:
  virtual ~Host() = default;

  // Files. A handle is owned by the caller until closeFile. What an open
  // learns of its file (kind, identity, length) stays with the handle, so that
  // isCharacterDevice and fileId cost no call to the operating system.
  virtual HostResult<FileHandle> openForReading(const std::string& path) = 0;
  // Opens an existing file for writing only, without cutting it off.
  virtual HostResult<FileHandle> openForWriting(const std::string& path) = 0;
  // Creates an empty ordinary file that does not exist yet.
  virtual HostStatus createFile(const std::string& path) = 0;
  // Reads up to `size` bytes; 0 bytes read means the end of the data.
  virtual HostResult<std::size_t> readFile(FileHandle file, char* buffer, std::size_t size) = 0;
  // Writes `size` bytes; a value below `size` means the device took no more.
  virtual HostResult<std::size_t> writeFile(FileHandle file, const char* data,
                                            std::size_t size) = 0;
  // Cuts the file off at its start.
  virtual HostStatus truncateFile(FileHandle file) = 0;
  // The file's length now. Right after the open of `file`, before this host
  // has made any other file or stream call, the length the open itself saw
  // is the answer: nothing this process did since could have changed or
  // revealed a change, so it is the answer a fresh query would give.
  virtual HostResult<std::int64_t> fileSize(FileHandle file) = 0;
  // A stream without a length (a character device, FIFO or socket).
  virtual bool isCharacterDevice(FileHandle file) = 0;
  // The identity of the open file, equal to pathInfo's for its names.
  virtual FileId fileId(FileHandle file) = 0;
  virtual HostStatus closeFile(FileHandle file) = 0;

  // Directories and names.
  virtual PathInfo pathInfo(const std::string& path) = 0;
  // The names in a directory, "." and ".." left out, in no particular order.
  virtual HostResult<std::vector<std::string>> listDirectory(const std::string& path) = 0;
  virtual std::string currentDirectory() = 0;
  virtual std::optional<std::string> environment(const std::string& name) = 0;

  // Standard streams and the terminal.
  virtual bool isTerminal(StdStream stream) = 0;
  virtual void writeOutput(const char* data, std::size_t size) = 0;
  virtual void writeErrorOutput(const char* data, std::size_t size) = 0;
  virtual TerminalSize terminalSize() = 0;
  // Whether the locale asks for UTF-8 output.
  virtual bool utf8Locale() = 0;
  // Puts the terminal on standard input in key-by-key mode without echo
  // (Ctrl+C still raises SIGINT; Ctrl+Z and Ctrl+\ are ordinary keys) and
  // remembers its old modes.
  virtual void enterKeyMode() = 0;
  // Puts back the modes saved by enterKeyMode; harmless when none were saved.
  virtual void restoreTerminalModes() = 0;
  // One byte from standard input within `timeoutMs` (negative: wait as long
  // as it takes); nullopt on timeout, end of input, or after wakeKeyWait.
  virtual std::optional<unsigned char> readKey(int timeoutMs) = 0;
  // Makes a readKey that is waiting, or the next one, return at once.
  virtual void wakeKeyWait() = 0;
  // Discards keys typed but not read yet.
  virtual void discardTypedKeys() = 0;

  // Signals: SIGINT, SIGTERM and SIGHUP are caught and recorded from the
  // moment watchSignals is called; takeSignal returns the oldest recorded one
  // and forgets it, or 0 when none is pending.
  virtual void watchSignals() = 0;
  virtual int takeSignal() = 0;

  // Clock.
  virtual std::int64_t monotonicMicros() = 0;
  virtual void sleepMillis(int ms) = 0;

  // Ends the process by `signal` with that signal's default action, as if it
  // had never been caught, so that the parent sees a child killed by it. The
  // real host does not return; a test's host records the signal and returns.
  virtual void endBySignal(int signal) = 0;
};

}  // namespace kelpod3
