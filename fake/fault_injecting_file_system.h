// FaultInjectingFileSystem: a FileSystem that passes every call on to another
// one, the fake host's or the real host's, and injects faults into them: a
// disk that takes only so many more bytes, and calls of one kind that fail
// with a status once so many of them have passed. A call a fault strikes does
// not reach the file system below, except a close, which releases its handle
// there all the same. So that a test can time its faults by what the run has
// done, a hook runs before every call, and the decorator tells which files
// the calls through it have open and how many reads it passed on. Every
// method is safe to call from several threads; the faults are set while no
// call runs, or from the hook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake/fake_fault.h"
#include "host/file_system.h"

namespace kelpod3 {

class FaultInjectingFileSystem : public FileSystem {
 public:
  struct Faults {
    // Bytes the disk still takes (every byte written uses one); a write takes
    // what fits and returns the short count. nullopt: no limit.
    std::optional<std::size_t> diskSpace;
    FakeFault open;    // openForReading and openForWriting, e.g. TooManyOpen
    FakeFault create;  // createFile, e.g. DirectoryFull
    FakeFault read;    // e.g. IoError or Locked
    FakeFault write;   // e.g. AccessDenied or Locked
    FakeFault truncate;
    FakeFault close;  // the handle is released all the same
  };

  explicit FaultInjectingFileSystem(FileSystem& target) : target_(target) {}
  FaultInjectingFileSystem(const FaultInjectingFileSystem&) = delete;
  FaultInjectingFileSystem& operator=(const FaultInjectingFileSystem&) = delete;

  Faults faults;

  // Runs before every call, on the calling thread; empty: nothing runs.
  void beforeEachCall(std::function<void()> hook);
  // The reads passed on that succeeded.
  int reads() const;
  // The paths of the files open through this file system, as their opens
  // named them from their base.
  std::vector<std::string> openFiles() const;

  // FileSystem.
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
  void runHook();
  // Whether `fault` strikes this call, counted against it.
  bool strikes(FakeFault& fault);
  HostResult<OpenedFile> noteOpened(HostResult<OpenedFile> opened, const std::string& path);

  FileSystem& target_;
  mutable std::mutex mutex_;
  std::function<void()> hook_;
  int reads_ = 0;
  std::map<FileHandle, std::string> open_;
};

}  // namespace kelpod3
