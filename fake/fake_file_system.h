// FakeFileSystem: the files and directories of the fake host, in memory. Paths
// are exact "/"-separated paths (no case folding) resolved as a kernel does
// (links, "." and ".."), relative ones from the current directory. It logs
// what its calls cost (see CallLog); faults are injected by a
// FaultInjectingFileSystem over it. Directory handles hold the canonical
// path their directory had at the open; file and directory handles together
// stay within `maxHandles`. A stalled stream's
// wait ends as FakeSignals::stalledWaitEnd says. Every method is safe to call
// from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake/fake_signals.h"
#include "host/file_system.h"

namespace kelpod3 {

class FakeFileSystem : public FileSystem {
 public:
  // The calls a test counts, failed ones included (except reads, writes and
  // truncations of a handle that is not open for them). A path is the one
  // the call named, from its base, "/"-separated and absolute.
  struct CallLog {
    int reads = 0;
    std::vector<std::size_t> writeSizes;  // one entry per writeFile call
    int truncations = 0;
    // Opens for reading, by whether they named a whole path or one below a
    // directory handle.
    int readingOpensByWholePath = 0;
    int readingOpensFromHandle = 0;
    std::vector<std::string> directoryOpens;  // one path per openDirectory call
    std::map<std::string, int> listings;      // listDirectory calls by path

    int readingOpens() const { return readingOpensByWholePath + readingOpensFromHandle; }
    int listingsOf(const std::string& path) const;
    int totalListings() const;
  };

  explicit FakeFileSystem(FakeSignals& signals);

  // Setup and inspection. Parents are made.
  void addDirectory(const std::string& path);
  void addFile(const std::string& path, const std::string& bytes);
  // A character device acts as a file holding `input` (what is written to it
  // shows in contents()), except that it opens as a stream, its size reads
  // as 0 and truncation leaves it alone.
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
  // A character device whose other end stalls: it neither gives nor takes a
  // byte, so that every read and write of it waits (stalledWaitEnd).
  void setStalled(const std::string& path);
  bool stalled(FileHandle file) const;

  void setCurrentDirectory(const std::string& path);

  // The most handles, the three standard streams included, open at once; an
  // open beyond it fails with TooManyOpen.
  int maxHandles = 1024;
  // The longest path a call takes (from its base), and the longest name of
  // one component in it; a longer one fails with NameTooLong.
  std::size_t longestPath = 4095;
  std::size_t longestName = 255;

  CallLog callLog() const;
  // Handles of files, and of directories, that are open.
  int openHandleCount() const;
  int openDirectoryCount() const;
  std::vector<FileHandle> openHandles() const;
  // The path a handle was opened with, or nullopt when it is not open.
  std::optional<std::string> handlePath(FileHandle file) const;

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
  enum class NodeKind { File, Directory, CharacterDevice };
  struct Node {
    NodeKind kind = NodeKind::File;
    FileId id;
    std::string bytes;
    bool readOnly = false;
    bool unreadable = false;
    bool locked = false;
    bool stalled = false;
  };
  // A name in the tree: a node, or a symbolic link to a path.
  struct Entry {
    std::shared_ptr<Node> node;
    std::string linkTarget;
  };
  // Where a path leads: the canonical path of its last component and the
  // node there (null when it is missing). status tells why a path failed:
  // NotFound for a directory on the way that is missing, NoSuchDirectory for
  // one that is no directory or a link loop.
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

  HostResult<OpenedFile> open(DirectoryHandle base, const std::string& path, bool writing);
  Resolution resolve(const std::string& path, bool followLast) const;
  // `path` from the directory handle `base`; nullopt for a handle not open.
  std::optional<std::string> fromBase(DirectoryHandle base, const std::string& path) const;
  // The path a call names, for the log.
  std::string loggedPath(DirectoryHandle base, const std::string& path) const;
  // The directory `path` from `base`, or why there is none.
  Resolution directoryAt(DirectoryHandle base, const std::string& path) const;
  bool tooLong(const std::string& path) const;
  bool handleFree() const;
  FileHandle freeHandle() const;
  std::shared_ptr<Node> newNode(NodeKind kind);
  std::shared_ptr<Node> makeDirectories(const std::string& path);
  Entry& addEntry(const std::string& path);
  std::shared_ptr<Node> nodeAt(const std::string& path) const;
  FileHandle newHandle(const std::string& path, std::shared_ptr<Node> node, bool writing);
  OpenFile* openFile(FileHandle file);

  FakeSignals& signals_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::uint64_t nextInode_ = 1;
  std::map<FileHandle, OpenFile> handles_;
  std::map<DirectoryHandle, std::string> directories_;
  CallLog log_;
  std::string currentDirectory_ = "/";
};

}  // namespace kelpod3
