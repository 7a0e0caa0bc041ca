#include "run/memory_reserve.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace kelpod3 {

namespace {

// Far more than the way out takes: a few strings and a screen's output.
constexpr std::size_t kReserveBytes = 256 * 1024;

void* reserve = nullptr;

// Called by operator new when the host refuses memory: from now on a refusal
// throws at once, and this one throws with the reserve given back.
void giveBackReserve() {
  std::set_new_handler(nullptr);
  std::free(reserve);
  reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

// Taken with malloc: a refused operator new, even the nothrow one, would
// throw on the way, and there may be no memory for the exception yet.
bool takeMemoryReserve() {
  reserve = std::malloc(kReserveBytes);
  if (!reserve) return false;
  std::set_new_handler(giveBackReserve);
  return true;
}

}  // namespace kelpod3
