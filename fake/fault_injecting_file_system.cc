/*
 * Wraps another file system so that a call runs the hook first, then meets its fault if it has
 * one, and then goes to the target; a close meets its fault after the target. Successful opens and
 * reads are noted on the way back. One mutex guards the hook, the notes, the fault counts and the
 * disk space while they are used here, and it is released before the hook or the target runs.
 */
#include "fake/fault_injecting_file_system.h"

#include <algorithm>
#include <utility>

namespace kelpod3 {

// Replaces the hook for calls that have not copied it yet; a call already past that point still
// runs the old one.
void FaultInjectingFileSystem::beforeEachCall(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

int FaultInjectingFileSystem::reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

// Ordered by handle, not by time of opening; a path opened twice under two handles appears twice.
std::vector<std::string> FaultInjectingFileSystem::openFiles() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& [handle, path] : open_) paths.push_back(path);
  return paths;
}

// Outside the lock: the hook sets the faults, and may ask what is open.
void FaultInjectingFileSystem::runHook() {
  // A copy, so that the hook may replace itself through `beforeEachCall` while it runs.
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    hook = hook_;
  }
  if (hook) hook();
}

bool FaultInjectingFileSystem::strikes(FakeFault& fault) {
  std::lock_guard lock(mutex_);
  return fault.strikes();
}

HostResult<OpenedFile> FaultInjectingFileSystem::noteOpened(HostResult<OpenedFile> opened,
                                                            const std::string& path) {
  if (opened.ok()) {
    std::lock_guard lock(mutex_);
    open_[opened.value.handle] = path;
  }
  return opened;
}

HostResult<OpenedFile> FaultInjectingFileSystem::openForReading(DirectoryHandle base,
                                                                const std::string& path) {
  // First, so that a fault set by the hook can strike this very call.
  runHook();
  if (strikes(faults.open)) return {faults.open.status};
  return noteOpened(target_.openForReading(base, path), path);
}

HostResult<OpenedFile> FaultInjectingFileSystem::openForWriting(DirectoryHandle base,
                                                                const std::string& path) {
  runHook();
  // Shares its count with the opens for reading: with two calls let through, one open of each kind
  // uses them up and the third is refused.
  if (strikes(faults.open)) return {faults.open.status};
  return noteOpened(target_.openForWriting(base, path), path);
}

HostStatus FaultInjectingFileSystem::createFile(DirectoryHandle base, const std::string& path) {
  runHook();
  if (strikes(faults.create)) return faults.create.status;
  return target_.createFile(base, path);
}

HostResult<std::size_t> FaultInjectingFileSystem::readFile(FileHandle file, char* buffer,
                                                           std::size_t size, StreamWait& wait) {
  runHook();
  if (strikes(faults.read)) return {faults.read.status};
  HostResult<std::size_t> read = target_.readFile(file, buffer, size, wait);
  // A successful read of no bytes at the end of the file counts too; a struck or failed one does
  // not.
  if (read.ok()) {
    std::lock_guard lock(mutex_);
    ++reads_;
  }
  return read;
}

HostResult<std::size_t> FaultInjectingFileSystem::writeFile(FileHandle file, const char* data,
                                                            std::size_t size, StreamWait& wait) {
  runHook();
  if (strikes(faults.write)) return {faults.write.status};
  std::size_t fits = size;
  {
    std::lock_guard lock(mutex_);
    // With 600 bytes left, writes of 512 give 512, then 88, then 0.
    if (faults.diskSpace) fits = std::min(size, *faults.diskSpace);
  }
  // A full disk shows as success with a count of 0, without reaching the target; a write of size 0
  // is still passed on.
  if (fits == 0 && size > 0) return {HostStatus::Ok, 0};
  HostResult<std::size_t> written = target_.writeFile(file, data, fits, wait);
  std::lock_guard lock(mutex_);
  // Charges what the target took, which may be less than `fits`. The clamp keeps the unsigned
  // count from wrapping when another write has used the space meanwhile.
  if (faults.diskSpace) *faults.diskSpace -= std::min(written.value, *faults.diskSpace);
  return written;
}

HostStatus FaultInjectingFileSystem::truncateFile(FileHandle file) {
  runHook();
  if (strikes(faults.truncate)) return faults.truncate.status;
  // The bytes cut off are not given back to `diskSpace`.
  return target_.truncateFile(file);
}

HostResult<std::int64_t> FaultInjectingFileSystem::fileSize(FileHandle file) {
  runHook();
  return target_.fileSize(file);
}

HostStatus FaultInjectingFileSystem::closeFile(FileHandle file) {
  runHook();
  const HostStatus closed = target_.closeFile(file);
  {
    std::lock_guard lock(mutex_);
    // Forgotten even when the target refuses the close.
    open_.erase(file);
  }
  // The target's own refusal goes first, and such a close is not counted against the fault.
  if (closed != HostStatus::Ok) return closed;
  return strikes(faults.close) ? faults.close.status : HostStatus::Ok;
}

PathInfo FaultInjectingFileSystem::pathInfo(DirectoryHandle base, const std::string& path) {
  runHook();
  return target_.pathInfo(base, path);
}

HostResult<DirectoryHandle> FaultInjectingFileSystem::openDirectory(DirectoryHandle base,
                                                                    const std::string& path) {
  runHook();
  // Directories are not noted, so `openFiles` does not list them.
  return target_.openDirectory(base, path);
}

void FaultInjectingFileSystem::closeDirectory(DirectoryHandle directory) {
  runHook();
  target_.closeDirectory(directory);
}

HostResult<std::vector<std::string>> FaultInjectingFileSystem::listDirectory(
    DirectoryHandle base, const std::string& path) {
  runHook();
  return target_.listDirectory(base, path);
}

int FaultInjectingFileSystem::handleLimit() {
  // Even a query that names no file runs the hook, so a hook that counts calls counts this one.
  runHook();
  return target_.handleLimit();
}

HostResult<std::string> FaultInjectingFileSystem::currentDirectory() {
  runHook();
  return target_.currentDirectory();
}

}  // namespace kelpod3
