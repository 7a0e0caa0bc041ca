// The plain data that passes through the host seam: statuses, results,
// handles, what an open or a look-up learned, and the terminal's size.
// Nothing here is remembered by a host between calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelpod3 {

// What the host reports when a call fails, reduced to the conditions the
// program tells apart. Ok means the call succeeded.
enum class HostStatus {
  Ok,
  NotFound,         // the last component does not exist
  Exists,           // an exclusive create found the name taken (a link to nothing)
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

enum class StdStream { Input, Output, Error };

struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

using ThreadHandle = int;

}  // namespace kelpod3
