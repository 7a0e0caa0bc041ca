#include "posix/posix_clock.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <new>
#include <system_error>
#include <utility>

#include "posix/posix_signals.h"

namespace kelpod3 {

namespace {

class ConditionWakeup : public Wakeup {
 public:
  void wake() override {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    changed_.notify_all();
  }

  bool wait(std::int64_t timeoutMicros) override {
    std::unique_lock lock(mutex_);
    const auto woken = [this] { return woken_; };
    if (timeoutMicros < 0) {
      changed_.wait(lock, woken);
    } else {
      changed_.wait_for(lock, std::chrono::microseconds(timeoutMicros), woken);
    }
    return std::exchange(woken_, false);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool woken_ = false;
};

// Blocks the watched signals and the stops while it lives, so that a thread
// started then inherits them blocked: every ending signal goes to the
// program's own thread, where it cuts short a blocking call, and the stops
// stay pending for their follower (PosixSignals).
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t blocked;
    sigemptyset(&blocked);
    addWatchedSignals(blocked);
    addStopSignals(blocked);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

std::int64_t PosixClock::monotonicMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void PosixClock::sleepMillis(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The standard library reports a refused thread by throwing; the seam
// reports it as a status.
HostResult<ThreadHandle> PosixClock::startThread(std::function<void()> body) {
  std::lock_guard lock(threadsMutex_);
  try {
    const SignalsBlocked blocked;
    threads_.emplace_back(std::move(body));
  } catch (const std::system_error&) {
    return {HostStatus::NoResources};
  } catch (const std::bad_alloc&) {
    return {HostStatus::NoResources};
  }
  return {HostStatus::Ok, static_cast<ThreadHandle>(threads_.size() - 1)};
}

void PosixClock::joinThread(ThreadHandle thread) {
  std::thread joined;
  {
    std::lock_guard lock(threadsMutex_);
    joined = std::move(threads_.at(static_cast<std::size_t>(thread)));
  }
  joined.join();
}

std::unique_ptr<Wakeup> PosixClock::newWakeup() {
  return std::make_unique<ConditionWakeup>();
}

}  // namespace kelpod3
