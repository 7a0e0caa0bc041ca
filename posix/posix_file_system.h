// PosixFileSystem: the FileSystem of a Linux process. Failures are reduced
// to HostStatus from errno; another process's conflicting fcntl lock counts
// as Locked; character devices, FIFOs and sockets are streams; a working
// directory that no longer exists reads as "/". An open costs the open, one
// fstat and, for a regular file, one lock test; a directory handle is an
// O_PATH descriptor. A stream stays in non-blocking mode and waits for its
// other end in the stream poll.
#pragma once

#include <memory>

#include "host/file_system.h"
#include "posix/posix_stream_poll.h"

namespace kelpod3 {

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(PosixStreamPoll& poll) : poll_(poll) {}

  HostResult<OpenedFile> openForReading(DirectoryHandle base, const std::string& path) override;
  HostResult<OpenedFile> openForWriting(DirectoryHandle base, const std::string& path) override;
  HostStatus createFile(DirectoryHandle base, const std::string& path) override;
  HostResult<std::size_t> readFile(FileHandle file, char* buffer, std::size_t size,
                                   StreamWait& wait) override;
  HostResult<std::size_t> writeFile(FileHandle file, const char* data, std::size_t size,
                                    StreamWait& wait) override;
  HostStatus truncateFile(FileHandle file) override;
  HostResult<std::int64_t> fileSize(FileHandle file) override;
  HostStatus closeFile(FileHandle file) override;
  PathInfo pathInfo(DirectoryHandle base, const std::string& path) override;
  HostResult<DirectoryHandle> openDirectory(DirectoryHandle base, const std::string& path) override;
  void closeDirectory(DirectoryHandle directory) override;
  HostResult<std::vector<std::string>> listDirectory(DirectoryHandle base,
                                                     const std::string& path) override;
  int handleLimit() override;
  HostResult<std::string> currentDirectory() override;

 private:
  static constexpr std::size_t kDirectoryBufferSize = 32 * 1024;

  HostResult<OpenedFile> openExisting(DirectoryHandle base, const std::string& path, int access,
                                      short lockType);

  PosixStreamPoll& poll_;
  // getdents64's buffer, on the heap: a small stack must not break a listing.
  std::unique_ptr<char[]> directoryBuffer_;
};

}  // namespace kelpod3
