#include "host/stream_wait.h"

namespace kelpod3 {

void StreamWait::beginClosing(std::int64_t limitMicros, bool signalled, std::int64_t now) {
  limitMicros_.store(limitMicros);
  if (signalled) giveUpAt_.store(now + limitMicros);
  closing_.store(true);
}

void StreamWait::signalTaken(std::int64_t now) {
  std::int64_t notStarted = -1;
  giveUpAt_.compare_exchange_strong(notStarted, now + limitMicros_.load());
}

// During the run: Interrupted while a signal is pending. In the closing: the
// limit starts with the first signal, and Stalled once it has passed.
HostStatus StreamWait::givenUp(Clock& clock, bool signalPending) {
  if (!closing_.load()) return signalPending ? HostStatus::Interrupted : HostStatus::Ok;
  const std::int64_t now = clock.monotonicMicros();
  std::int64_t giveUpAt = giveUpAt_.load();
  if (giveUpAt < 0 && signalPending) {
    giveUpAt_.compare_exchange_strong(giveUpAt, now + limitMicros_.load());
    giveUpAt = giveUpAt_.load();
  }
  return giveUpAt >= 0 && now >= giveUpAt ? HostStatus::Stalled : HostStatus::Ok;
}

}  // namespace kelpod3
