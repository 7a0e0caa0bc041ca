#include "posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "posix/posix_status.h"

namespace kelpod3 {

namespace {

// A directory that is missing is NotFound, one that is no directory (or a
// link loop) NoSuchDirectory.
HostStatus statusForDirectory(int error) {
  return error == ELOOP ? HostStatus::NoSuchDirectory : statusOf(error);
}

int fdOf(DirectoryHandle base) {
  return base == kWholePath ? AT_FDCWD : base;
}

bool isStream(mode_t mode) {
  return S_ISCHR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

bool isRegularFile(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

FileId idOf(const struct stat& info) {
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

OpenedFile openedFile(int fd, const struct stat& info) {
  const bool stream = isStream(info.st_mode);
  return OpenedFile{fd, idOf(info), stream ? FileKind::Stream : FileKind::Ordinary,
                    stream ? 0 : static_cast<std::int64_t>(info.st_size)};
}

// Checks a freshly opened descriptor, whose fstat goes into `info`: a
// directory is refused, and a regular file must not carry another process's
// lock that conflicts with `lockType` over the whole file. A stream stays in
// non-blocking mode: its reads and writes wait in waitForStream.
HostStatus checkOpened(int fd, short lockType, struct stat& info) {
  if (fstat(fd, &info) != 0) return statusOf(errno);
  if (S_ISDIR(info.st_mode)) return HostStatus::IsDirectory;
  if (!S_ISREG(info.st_mode)) return HostStatus::Ok;
  struct flock lock {};
  lock.l_type = lockType;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) return HostStatus::Locked;
  return HostStatus::Ok;
}

bool parentIsDirectory(DirectoryHandle base, const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  return fstatat(fdOf(base), parent.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// A missing name, or a link loop at the last component, is NotFound when the
// directory that should hold it exists, and NoSuchDirectory when it does not.
HostStatus statusForPath(int error, DirectoryHandle base, const std::string& path) {
  if (error == ENOENT || error == ELOOP) {
    return parentIsDirectory(base, path) ? HostStatus::NotFound : HostStatus::NoSuchDirectory;
  }
  return statusOf(error);
}

}  // namespace

HostResult<OpenedFile> PosixFileSystem::openExisting(DirectoryHandle base, const std::string& path,
                                                     int access, short lockType) {
  int fd = retryInterrupted(
      [&] { return openat(fdOf(base), path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
  if (fd < 0) {
    // For a read a missing directory on the way is the caller's to tell, so
    // a missing name costs no more calls; a link loop is told apart here.
    const int error = errno;
    if (access == O_RDONLY && error == ENOENT) return {HostStatus::NotFound};
    return {statusForPath(error, base, path)};
  }
  struct stat info {};
  const HostStatus status = checkOpened(fd, lockType, info);
  if (status != HostStatus::Ok) {
    close(fd);
    return {status};
  }
  return {HostStatus::Ok, openedFile(fd, info)};
}

HostResult<OpenedFile> PosixFileSystem::openForReading(DirectoryHandle base,
                                                       const std::string& path) {
  return openExisting(base, path, O_RDONLY, F_RDLCK);
}

HostResult<OpenedFile> PosixFileSystem::openForWriting(DirectoryHandle base,
                                                       const std::string& path) {
  return openExisting(base, path, O_WRONLY, F_WRLCK);
}

HostStatus PosixFileSystem::createFile(DirectoryHandle base, const std::string& path) {
  int fd = retryInterrupted([&] {
    return openat(fdOf(base), path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY,
                  0666);
  });
  if (fd < 0) {
    if (errno == ENOSPC || errno == EDQUOT) return HostStatus::DirectoryFull;
    return statusForPath(errno, base, path);
  }
  return close(fd) == 0 || errno == EINTR ? HostStatus::Ok : statusOf(errno);
}

// A stream, open in non-blocking mode, waits for its bytes; EAGAIN on a
// regular file is another process's mandatory lock.
HostResult<std::size_t> PosixFileSystem::readFile(FileHandle file, char* buffer, std::size_t size,
                                                  StreamWait& wait) {
  for (;;) {
    const ssize_t count = retryInterrupted([&] { return read(file, buffer, size); });
    if (count >= 0) return {HostStatus::Ok, static_cast<std::size_t>(count)};
    if (errno != EAGAIN || isRegularFile(file)) return {statusOf(errno)};
    const HostStatus waited = poll_.waitFor(file, POLLIN, wait);
    if (waited != HostStatus::Ok) return {waited};
  }
}

// A full device or a file at its size limit shows as a short count with
// status Ok; any other refusal as its status with the count taken so far. A
// stream waits until it takes its bytes.
HostResult<std::size_t> PosixFileSystem::writeFile(FileHandle file, const char* data,
                                                   std::size_t size, StreamWait& wait) {
  std::size_t taken = 0;
  while (taken < size) {
    ssize_t written = retryInterrupted([&] { return write(file, data + taken, size - taken); });
    if (written > 0) {
      taken += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EAGAIN && !isRegularFile(file)) {
      const HostStatus waited = poll_.waitFor(file, POLLOUT, wait);
      if (waited != HostStatus::Ok) return {waited, taken};
      continue;
    }
    if (written == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
    return {statusOf(errno), taken};
  }
  return {HostStatus::Ok, taken};
}

// A stream has nothing to cut off, so truncating one succeeds.
HostStatus PosixFileSystem::truncateFile(FileHandle file) {
  if (retryInterrupted([&] { return ftruncate(file, 0); }) == 0) return HostStatus::Ok;
  const int error = errno;
  struct stat info {};
  if (error == EINVAL && fstat(file, &info) == 0 && isStream(info.st_mode)) return HostStatus::Ok;
  return statusOf(error);
}

HostResult<std::int64_t> PosixFileSystem::fileSize(FileHandle file) {
  struct stat info {};
  if (fstat(file, &info) != 0) return {statusOf(errno)};
  return {HostStatus::Ok, static_cast<std::int64_t>(info.st_size)};
}

// The descriptor is released even when close reports an error.
HostStatus PosixFileSystem::closeFile(FileHandle file) {
  if (close(file) == 0 || errno == EINTR) return HostStatus::Ok;
  return statusOf(errno);
}

PathInfo PosixFileSystem::pathInfo(DirectoryHandle base, const std::string& path) {
  struct stat info {};
  if (fstatat(fdOf(base), path.c_str(), &info, 0) != 0) return PathInfo{};
  PathKind kind = S_ISREG(info.st_mode)   ? PathKind::File
                  : S_ISDIR(info.st_mode) ? PathKind::Directory
                                          : PathKind::Other;
  return PathInfo{kind, idOf(info)};
}

// O_PATH: the handle only anchors names, so it needs no read permission and
// costs the kernel no more than the lookup.
HostResult<DirectoryHandle> PosixFileSystem::openDirectory(DirectoryHandle base,
                                                           const std::string& path) {
  const int fd = retryInterrupted(
      [&] { return openat(fdOf(base), path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return {statusForDirectory(errno)};
  return {HostStatus::Ok, fd};
}

void PosixFileSystem::closeDirectory(DirectoryHandle directory) {
  close(directory);
}

// Read with getdents64 straight into a large buffer: one call takes a whole
// directory of a few hundred names, and no stat of the directory is made.
HostResult<std::vector<std::string>> PosixFileSystem::listDirectory(DirectoryHandle base,
                                                                    const std::string& path) {
  const int fd = retryInterrupted([&] {
    return openat(fdOf(base), path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  });
  if (fd < 0) return {statusForDirectory(errno)};
  if (!directoryBuffer_) directoryBuffer_.reset(new char[kDirectoryBufferSize]);
  char* const entries = directoryBuffer_.get();
  std::vector<std::string> names;
  int error = 0;
  for (;;) {
    const ssize_t filled =
        retryInterrupted([&] { return getdents64(fd, entries, kDirectoryBufferSize); });
    if (filled < 0) error = errno;
    if (filled <= 0) break;
    for (ssize_t at = 0; at < filled;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        names.emplace_back(entry->d_name);
      }
      at += entry->d_reclen;
    }
  }
  close(fd);
  if (error != 0) return {statusOf(error)};
  return {HostStatus::Ok, std::move(names)};
}

int PosixFileSystem::handleLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<int>::max()));
}

// A removed working directory is ENOENT; so is one that lies outside the
// process's root, which older kernels gave as a path that is not absolute.
HostResult<std::string> PosixFileSystem::currentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) {
      std::string path = buffer.c_str();
      if (!path.starts_with('/')) return {HostStatus::NotFound};
      return {HostStatus::Ok, std::move(path)};
    }
    if (errno != ERANGE) return {statusOf(errno)};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace kelpod3
