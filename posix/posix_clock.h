// PosixClock: the Clock of a Linux process. The time is the steady clock;
// threads are the standard library's, started with the watched signals and
// the stops blocked, so that every ending signal goes to the program's own
// thread, where it cuts short a blocking call, and the stops wait for their
// follower; wake-ups are condition variables.
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "host/clock.h"

namespace kelpod3 {

class PosixClock : public Clock {
 public:
  std::int64_t monotonicMicros() override;
  void sleepMillis(int ms) override;
  HostResult<ThreadHandle> startThread(std::function<void()> body) override;
  void joinThread(ThreadHandle thread) override;
  std::unique_ptr<Wakeup> newWakeup() override;

 private:
  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;  // indexed by ThreadHandle; guarded by threadsMutex_
};

}  // namespace kelpod3
