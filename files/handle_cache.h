// The directory handles kept for the run, so that names are resolved from a
// directory near them rather than as whole paths: at most a quarter of the
// host's handle limit (64 at most), the least recently used given back first.
// Nothing kept ever makes an open fail: when the host has no free handle,
// every handle kept is given back, from then on half as many are kept, and
// the call runs once more.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace kelpod3 {

// The status of a host call's answer, whichever its form.
inline HostStatus statusOf(HostStatus status) {
  return status;
}
template <typename T>
HostStatus statusOf(const HostResult<T>& result) {
  return result.status;
}

class HandleCache {
 public:
  static constexpr DirectoryHandle kNoHandle = -2;

  // What a remembered directory holds of the cache: its handle, when it has
  // one, and when that was last used.
  struct Slot {
    DirectoryHandle handle = kNoHandle;
    std::uint64_t lastUse = 0;
  };

  explicit HandleCache(FileSystem& files);
  ~HandleCache();
  HandleCache(const HandleCache&) = delete;
  HandleCache& operator=(const HandleCache&) = delete;

  // Whether a handle may be kept at all.
  bool keepsAny() const { return cap_ > 0; }
  // Keeps `handle` in `slot`; the least recently used one beyond the cap is
  // given back.
  void keep(Slot& slot, DirectoryHandle handle);
  // The handle of `slot`, now its most recently used.
  DirectoryHandle use(Slot& slot) {
    slot.lastUse = ++uses_;
    return slot.handle;
  }
  // Gives back every handle kept, as their directories are forgotten.
  void releaseAll();

  // Runs `call` (a host call that returns a HostResult or a HostStatus) and,
  // when the host has no free handle, gives back the handles kept and runs
  // it once more.
  template <typename Call>
  auto withFreeHandle(Call call) {
    auto result = call();
    if (statusOf(result) == HostStatus::TooManyOpen && giveWay()) result = call();
    return result;
  }

 private:
  static constexpr int kMostHandles = 64;

  void release(Slot& slot);
  bool giveWay();

  FileSystem& files_;
  std::vector<Slot*> held_;
  int cap_;
  std::uint64_t uses_ = 0;
};

}  // namespace kelpod3
