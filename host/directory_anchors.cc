/*
 * Splits a path into a directory handle and the rest below it, or returns it whole. anchor cuts
 * the path and usedBefore looks up the directory's slot; only a hit there leads to an open. Slots
 * own their handles, so a returned one lasts until its slot is reused or the object is destroyed.
 */
#include "host/directory_anchors.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace kelpod3 {

DirectoryAnchors::~DirectoryAnchors() {
  for (const Slot& slot : slots_) {
    if (slot.handle >= 0) close(slot.handle);
  }
}

DirectoryAnchors::Anchored DirectoryAnchors::anchor(const std::string& path, int depth) {
  const Anchored whole{AT_FDCWD, path.c_str()};
  if (path.empty() || path.back() == '/') return whole;
  std::size_t cut = path.size();
  // With depth 2, "/r/vol/a/F" is cut at 8, then at 6, which gives "/r/vol" and "a/F".
  for (int level = 0; level < depth; ++level) {
    cut = path.rfind('/', cut - 1);
    if (cut == std::string::npos || cut == 0) return whole;
  }
  Slot* slot = usedBefore(std::string_view(path).substr(0, cut));
  if (!slot) return whole;
  if (slot->handle == kNoHandle) {
    const int handle = open(slot->directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // A failed open is kept as well, so it is not retried while the slot lasts.
    slot->handle = handle >= 0 ? handle : kCannotOpen;
  }
  if (slot->handle < 0) return whole;
  return {slot->handle, path.c_str() + cut + 1};
}

DirectoryAnchors::Slot* DirectoryAnchors::usedBefore(std::string_view directory) {
  ++uses_;
  for (Slot& slot : slots_) {
    if (slot.lastUse != 0 && slot.directory == directory) {
      slot.lastUse = uses_;
      return &slot;
    }
  }
  // Unused slots have lastUse 0 and so are taken first.
  Slot& oldest = *std::min_element(slots_.begin(), slots_.end(), [](const Slot& a, const Slot& b) {
    return a.lastUse < b.lastUse;
  });
  if (oldest.handle >= 0) close(oldest.handle);
  oldest = Slot{std::string(directory), kNoHandle, uses_};
  return nullptr;
}

}  // namespace kelpod3
