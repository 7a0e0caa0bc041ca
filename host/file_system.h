// FileSystem: the host's files and directories. Paths are host paths
// ("/home/sysop/bbs/FILES.BBS"), already mapped from DOS names, and every
// method that takes one resolves it from a base directory handle (kWholePath:
// the path as it is). Handles are owned by the caller until they are closed;
// nothing the file system remembers between calls changes what a later call
// answers.
//
// Threads: every method may be called from any thread; the program calls
// them from its own thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_types.h"
#include "host/stream_wait.h"

namespace kelpod3 {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading. A directory is refused
  // (IsDirectory), and so is a file under another process's conflicting lock
  // (Locked). NotFound when the last component or a directory on the way is
  // missing (the caller, who knows the directories it found, tells which),
  // NoSuchDirectory when a directory on the way is no directory or a link
  // loop.
  virtual HostResult<OpenedFile> openForReading(DirectoryHandle base, const std::string& path) = 0;
  // Opens an existing file for writing only, without cutting it off; a
  // missing directory on the way is NoSuchDirectory.
  virtual HostResult<OpenedFile> openForWriting(DirectoryHandle base, const std::string& path) = 0;
  // Creates an empty ordinary file that does not exist yet.
  virtual HostStatus createFile(DirectoryHandle base, const std::string& path) = 0;
  // Reads up to `size` bytes; 0 bytes read means the end of the data. A
  // stream waits for its bytes as `wait` says.
  virtual HostResult<std::size_t> readFile(FileHandle file, char* buffer, std::size_t size,
                                           StreamWait& wait) = 0;
  // Writes `size` bytes; a value below `size` means the device took no more.
  // A failure comes with the count taken before it. A stream waits as `wait`
  // says.
  virtual HostResult<std::size_t> writeFile(FileHandle file, const char* data, std::size_t size,
                                            StreamWait& wait) = 0;
  // Cuts the file off at its start; a stream has nothing to cut off.
  virtual HostStatus truncateFile(FileHandle file) = 0;
  // The file's length now, asked afresh.
  virtual HostResult<std::int64_t> fileSize(FileHandle file) = 0;
  // The handle is released even when the close reports an error.
  virtual HostStatus closeFile(FileHandle file) = 0;

  // What `path` from `base` names, links followed; Missing when nothing, or
  // when the path is longer than the host takes.
  virtual PathInfo pathInfo(DirectoryHandle base, const std::string& path) = 0;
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
  // The working directory as an absolute path: NotFound when it no longer
  // exists (it was removed), AccessDenied when a directory above it refuses
  // the search.
  virtual HostResult<std::string> currentDirectory() = 0;
};

}  // namespace kelpod3
