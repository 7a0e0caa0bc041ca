// The host seam: every call the program makes to the operating system goes
// through a Host (files, directories, terminal, signals, threads, clock). It
// passes plain data and keeps no state a caller must know of. PosixHost is the
// real one; FakeHost serves the tests and can inject faults. Paths here are
// host paths ("/home/sysop/bbs/FILES.BBS"), already mapped from DOS names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
  NoResources,  // no memory or process room for another thread
  NoDevice,     // a FIFO with no reader, a terminal with none to control
  BrokenPipe,   // the reader of a pipe or FIFO has gone
  Interrupted,  // a stream would have waited while a watched signal is pending
  Stalled,      // a stream took or gave nothing before the closing's limit
  Other,
};

template <typename T>
struct HostResult {
  HostStatus status = HostStatus::Ok;
  T value{};
  bool ok() const { return status == HostStatus::Ok; }
};

using FileHandle = int;

// A handle on a host directory that paths are resolved from, owned by the
// caller until closeDirectory. kWholePath as a base resolves a path as it is:
// from the root when it begins with "/", else from the working directory.
using DirectoryHandle = int;
inline constexpr DirectoryHandle kWholePath = -1;

// Identity of a host file: equal for every name of the same file.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// An ordinary file has a length; a stream (a character device, FIFO or
// socket) has none and is read and written as it comes.
enum class FileKind { Ordinary, Stream };

// What an open learned of its file: nothing of it is kept by the host.
struct OpenedFile {
  FileHandle handle = -1;
  FileId id;  // equal to pathInfo's for every name of the file
  FileKind kind = FileKind::Ordinary;
  std::int64_t length = 0;  // at the open; 0 for a stream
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

using ThreadHandle = int;

// A wait of one thread that another thread ends: wake ends the wait in
// progress, or else the next one, at once (a wake is never lost).
class Wakeup {
 public:
  virtual ~Wakeup() = default;
  virtual void wake() = 0;
  // Waits until woken or until `timeoutMicros` have passed (negative: as long
  // as it takes); true when woken.
  virtual bool wait(std::int64_t timeoutMicros) = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // Files. A handle is owned by the caller until closeFile. A directory is
  // refused (IsDirectory). `path` is resolved from `base`; NotFound when its
  // last component or a directory on the way is missing (the caller, who
  // knows the directories it found, tells which), NoSuchDirectory when a
  // directory on the way is no directory or a link loop.
  virtual HostResult<OpenedFile> openForReading(DirectoryHandle base, const std::string& path) = 0;
  // Opens an existing file for writing only, without cutting it off.
  virtual HostResult<OpenedFile> openForWriting(const std::string& path) = 0;
  // Creates an empty ordinary file that does not exist yet.
  virtual HostStatus createFile(const std::string& path) = 0;
  // Reads up to `size` bytes; 0 bytes read means the end of the data. A
  // stream waits for its bytes as described at limitClosingWaits.
  virtual HostResult<std::size_t> readFile(FileHandle file, char* buffer, std::size_t size) = 0;
  // Writes `size` bytes; a value below `size` means the device took no more.
  // A failure comes with the count taken before it.
  virtual HostResult<std::size_t> writeFile(FileHandle file, const char* data,
                                            std::size_t size) = 0;
  // Cuts the file off at its start.
  virtual HostStatus truncateFile(FileHandle file) = 0;
  // The file's length now, asked afresh.
  virtual HostResult<std::int64_t> fileSize(FileHandle file) = 0;
  virtual HostStatus closeFile(FileHandle file) = 0;

  // Directories and names.
  virtual PathInfo pathInfo(const std::string& path) = 0;
  // A handle on the directory `path` from `base` ("." for `base` itself):
  // NotFound when it is missing, NoSuchDirectory when it is no directory.
  virtual HostResult<DirectoryHandle> openDirectory(DirectoryHandle base,
                                                    const std::string& path) = 0;
  virtual void closeDirectory(DirectoryHandle directory) = 0;
  // The names in the directory `path` from `base` ("." for `base` itself),
  // "." and ".." left out, in no particular order; failures as openDirectory.
  virtual HostResult<std::vector<std::string>> listDirectory(DirectoryHandle base,
                                                             const std::string& path) = 0;
  // The most handles, of files and directories together, that the process
  // may hold open at once (the standard streams included).
  virtual int handleLimit() = 0;
  virtual std::string currentDirectory() = 0;
  virtual std::optional<std::string> environment(const std::string& name) = 0;

  // Standard streams and the terminal.
  virtual bool isTerminal(StdStream stream) = 0;
  // Write as writeFile does: the count taken, and the failure if any.
  virtual HostResult<std::size_t> writeOutput(const char* data, std::size_t size) = 0;
  virtual HostResult<std::size_t> writeErrorOutput(const char* data, std::size_t size) = 0;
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
  // as it takes); nullopt on timeout, end of input, a watched signal, or after
  // wakeKeyWait.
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
  // Whether a watched signal is recorded and not taken yet.
  virtual bool signalPending() = 0;
  // Waits of streams (a FIFO, a device, a pipe, standard input or output
  // when it is no ordinary file): during the run a wait that a pending
  // watched signal finds, or that finds one, ends at once with Interrupted;
  // an ordinary file never waits so and keeps every byte. For the closing of
  // the run: from this call on a pending signal no longer ends a wait;
  // instead every wait ends with Stalled once `millis` have passed since this
  // call (`signalled`: the run ended by a signal) or since the first watched
  // signal recorded after it. A stream that is ready is still served then.
  virtual void limitClosingWaits(int millis, bool signalled) = 0;

  // Threads: `body` runs on a thread of its own until it returns. A host
  // that cannot start one says so (NoResources) and runs nothing. Every
  // started thread is joined once, which waits for its end.
  virtual HostResult<ThreadHandle> startThread(std::function<void()> body) = 0;
  virtual void joinThread(ThreadHandle thread) = 0;
  virtual std::unique_ptr<Wakeup> newWakeup() = 0;

  // Clock.
  virtual std::int64_t monotonicMicros() = 0;
  virtual void sleepMillis(int ms) = 0;

  // Ends the process by `signal` with that signal's default action, as if it
  // had never been caught, so that the parent sees a child killed by it. The
  // real host does not return; a test's host records the signal and returns.
  virtual void endBySignal(int signal) = 0;
};

}  // namespace kelpod3
