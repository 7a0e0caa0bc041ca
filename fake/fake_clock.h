// FakeClock: the time, the threads and the waits of the fake host. Time moves
// only when a test advances it, or when every thread (the test's own thread
// counts as one) waits: then it jumps to the earliest deadline, so that a wait
// with a timeout ends without real time passing. Threads are real threads
// that the clock keeps count of: settle lets the test wait until every thread
// started here waits or has ended. A wait that nothing can ever end (every
// thread waits and none has a deadline) aborts the test instead of hanging it.
// Every method is safe to call from several threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "fake/fake_fault.h"
#include "host/clock.h"

namespace kelpod3 {

class FakeClock : public Clock {
 public:
  FakeClock() = default;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  // Moves the time on and ends the waits whose deadline it reaches.
  void advance(std::int64_t micros);
  // Returns once every thread started here waits or has ended; time stands still.
  void settle();
  // Whether a started thread that was not joined yet has ended.
  bool finished(ThreadHandle thread) const;

  // A fault of startThread, e.g. NoResources.
  FakeFault threadStart;
  // The threads asked of the clock, refused ones included.
  int threadStarts() const;

  // A wait that only the time ends.
  void sleep(std::int64_t micros);

  // A thread that runs as the program's (a test runs the program beside its
  // own thread); startThread starts threads beside the program, which the
  // parts' thread rules hold (FakeThreadRules).
  HostResult<ThreadHandle> startProgramThread(std::function<void()> body);

  // Clock.
  std::int64_t monotonicMicros() override;
  void sleepMillis(int ms) override;
  HostResult<ThreadHandle> startThread(std::function<void()> body) override;
  void joinThread(ThreadHandle thread) override;
  std::unique_ptr<Wakeup> newWakeup() override;

 private:
  class ClockWakeup;
  // A thread in a wait; whoever ends the wait sets `ended` and counts the
  // thread as running again, so that no jump of time can come in between.
  struct Waiter {
    std::optional<std::int64_t> deadline;
    bool ended = false;
  };
  struct Thread {
    std::thread thread;
    std::uint64_t starter = 0;  // FakeThreadRules::callingThread of the start
    bool finished = false;
    Waiter* joiner = nullptr;
  };

  HostResult<ThreadHandle> start(std::function<void()> body, bool besideTheProgram);
  void block(std::unique_lock<std::mutex>& lock, Waiter& waiter);
  void end(Waiter& waiter);
  void endWaitsDueBy(std::int64_t time);
  void oneStopped();
  void finish(ThreadHandle thread);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t now_ = 0;
  int running_ = 1;  // threads not in a wait, the test's own thread included
  bool settling_ = false;
  std::vector<Waiter*> waiters_;
  std::map<ThreadHandle, Thread> threads_;
  ThreadHandle nextThread_ = 1;
  int threadStarts_ = 0;
};

}  // namespace kelpod3
