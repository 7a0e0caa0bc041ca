// PosixClock: the Clock of a Linux process. The time is the steady clock;
// threads are POSIX threads with a stack of kThreadStackBytes (not the
// process's stack limit, which would make a run on a terminal reserve that
// much address space for each of them), started with the watched signals and
// the stops blocked, so that every ending signal goes to the program's own
// thread, where it cuts short a blocking call, and the stops wait for their
// follower; wake-ups are condition variables.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <mutex>
#include <vector>

#include "host/clock.h"

namespace kelpod3 {

// What the threads beside the program run (drawing, reading keys, following
// stops) touches 8 KiB of its stack at most, as measured on a terminal run
// with a pause, a printer echo, stops and a resize: this leaves a wide margin,
// for a sanitizer build's larger frames too.
inline constexpr std::size_t kThreadStackBytes = 256 * 1024;

class PosixClock : public Clock {
 public:
  std::int64_t monotonicMicros() override;
  void sleepMillis(int ms) override;
  HostResult<ThreadHandle> startThread(std::function<void()> body) override;
  void joinThread(ThreadHandle thread) override;
  std::unique_ptr<Wakeup> newWakeup() override;

 private:
  std::mutex threadsMutex_;
  std::vector<pthread_t> threads_;  // indexed by ThreadHandle; guarded by threadsMutex_
};

}  // namespace kelpod3
