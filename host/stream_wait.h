// StreamWait: how long a wait of a stream (a FIFO, a device, a pipe, standard
// input or output when it is no ordinary file) may last. The caller owns it
// and hands it to every host call that may wait on a stream; a host asks it,
// while it waits, whether to give up. An ordinary file never waits so.
//
// During the run a wait that finds a watched signal pending, or that one
// arrives in, ends at once with Interrupted. Once the closing has begun a
// pending signal no longer ends a wait; instead every wait ends with Stalled
// once the closing's limit has passed since the closing began (a run ended by
// a signal) or since the first signal a wait found after it. A stream that is
// ready is still served then.
//
// Every method is safe to call from several threads (the drawing thread
// writes to standard output while the closing begins).
#pragma once

#include <atomic>
#include <cstdint>

#include "host/clock.h"
#include "host/host_types.h"

namespace kelpod3 {

class StreamWait {
 public:
  // The closing begins at `now`; `signalled`: the run ended by a signal, so
  // the limit runs from now on.
  void beginClosing(std::int64_t limitMicros, bool signalled, std::int64_t now);
  bool closing() const { return closing_.load(); }
  // In the closing, the caller took a signal at `now` that no wait found
  // pending: the limit starts then, as it would have for a wait.
  void signalTaken(std::int64_t now);

  // For a host, in a wait: Ok to go on waiting, or the status the wait ends
  // with (Interrupted or Stalled). `signalPending`: a watched signal is
  // recorded and not taken yet; `clock` is asked the time in the closing only.
  HostStatus givenUp(Clock& clock, bool signalPending);

 private:
  std::atomic<bool> closing_{false};
  std::atomic<std::int64_t> limitMicros_{0};
  std::atomic<std::int64_t> giveUpAt_{-1};  // -1 until the limit starts
};

}  // namespace kelpod3
