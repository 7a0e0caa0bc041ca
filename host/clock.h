// Clock: the time, sleeps, the threads beside the program and the wake-ups
// that end one thread's wait from another. They are one part because a fake
// clock's time moves only when every thread waits, so it must know of all of
// them.
//
// Threads: every method may be called from any thread; a thread is joined
// once, by the thread that started it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "host/host_types.h"

namespace kelpod3 {

// A wait of one thread that another thread ends: wake ends the wait in
// progress, or else the next one, at once (a wake is never lost).
class Wakeup {
 public:
  virtual ~Wakeup() = default;
  virtual void wake() = 0;
  // Waits until woken or until `timeoutMicros` have passed (negative: as long
  // as it takes); true when woken.
  virtual bool wait(std::int64_t timeoutMicros) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // A monotonic time in microseconds.
  virtual std::int64_t monotonicMicros() = 0;
  virtual void sleepMillis(int ms) = 0;
  // `body` runs on a thread of its own until it returns. A host that cannot
  // start one says so (NoResources) and runs nothing. Every started thread is
  // joined once, which waits for its end. The thread's stack is of the host's
  // choosing, not the process's stack limit: what runs beside the program
  // (drawing, reading keys, following the stops) goes nowhere deep.
  virtual HostResult<ThreadHandle> startThread(std::function<void()> body) = 0;
  virtual void joinThread(ThreadHandle thread) = 0;
  virtual std::unique_ptr<Wakeup> newWakeup() = 0;
};

}  // namespace kelpod3
