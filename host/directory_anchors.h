// Handles of the directories that many paths pass through: a path is resolved
// from the handle of a directory near its end, which spares the kernel the
// walk down to that directory for every open. A directory gets a handle on
// its second use among the last few directories used, so paths that share
// nothing cost no extra open. A directory renamed or replaced during the run
// is still reached through the handle opened before.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelpod3 {

class DirectoryAnchors {
 public:
  // Where a path is resolved from: a directory handle (or the working
  // directory, AT_FDCWD) and the rest of the path below it.
  struct Anchored {
    int directory;
    const char* rest;
  };

  DirectoryAnchors() = default;
  ~DirectoryAnchors();
  DirectoryAnchors(const DirectoryAnchors&) = delete;
  DirectoryAnchors& operator=(const DirectoryAnchors&) = delete;

  // `path` resolved from the directory `depth` components above its end,
  // when that directory has a handle; `rest` points into `path`.
  Anchored anchor(const std::string& path, int depth);

 private:
  static constexpr std::size_t kSlots = 8;
  static constexpr int kNoHandle = -1;    // used once so far
  static constexpr int kCannotOpen = -2;  // the open of its handle failed

  struct Slot {
    std::string directory;
    int handle = kNoHandle;
    std::uint64_t lastUse = 0;  // 0 for a slot never used
  };

  // The slot of `directory` when it is among the directories used last;
  // otherwise null, and the directory takes the least recently used slot.
  Slot* usedBefore(std::string_view directory);

  std::array<Slot, kSlots> slots_;
  std::uint64_t uses_ = 0;
};

}  // namespace kelpod3
