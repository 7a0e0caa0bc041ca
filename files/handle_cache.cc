/*
 * Keeps directory handles open up to a cap, closing the least recently used beyond it; held_
 * points to slots the callers supply, so a slot must stay where it is until its handle is released
 * or the cache is destroyed.
 */
#include "files/handle_cache.h"

#include <algorithm>

namespace kelpod3 {

HandleCache::HandleCache(FileSystem& files)
    : files_(files), cap_(std::clamp(files.handleLimit() / 4, 0, kMostHandles)) {}

HandleCache::~HandleCache() {
  for (Slot* slot : held_) files_.closeDirectory(slot->handle);
}

void HandleCache::keep(Slot& slot, DirectoryHandle handle) {
  slot.handle = handle;
  slot.lastUse = ++uses_;
  held_.push_back(&slot);
  if (static_cast<int>(held_.size()) > cap_) {
    release(**std::min_element(held_.begin(), held_.end(),
                               [](Slot* a, Slot* b) { return a->lastUse < b->lastUse; }));
  }
}

void HandleCache::releaseAll() {
  while (!held_.empty()) release(*held_.back());
}

void HandleCache::release(Slot& slot) {
  files_.closeDirectory(slot.handle);
  slot.handle = kNoHandle;
  std::erase(held_, &slot);
}

// Every handle kept is given back, and from now on half as many are kept.
bool HandleCache::giveWay() {
  if (held_.empty()) return false;
  // The size is read before releaseAll empties the list: 5 held give a cap of 2, and 1 gives 0.
  cap_ = static_cast<int>(held_.size() / 2);
  releaseAll();
  return true;
}

}  // namespace kelpod3
