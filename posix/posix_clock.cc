#include "posix/posix_clock.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <thread>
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

// The start of every thread: runs the body it owns. An exception that leaves
// the body ends the process, as with a standard thread.
void* runBody(void* body) noexcept {
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
  (*owned)();
  return nullptr;
}

// A thread of kThreadStackBytes that runs `body`; nothing when the system
// refuses one.
bool startPosixThread(std::function<void()> body, pthread_t& thread) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  const bool started = pthread_attr_setstacksize(&attributes, kThreadStackBytes) == 0 &&
                       pthread_create(&thread, &attributes, runBody, owned.get()) == 0;
  pthread_attr_destroy(&attributes);
  if (started) owned.release();
  return started;
}

}  // namespace

std::int64_t PosixClock::monotonicMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void PosixClock::sleepMillis(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

HostResult<ThreadHandle> PosixClock::startThread(std::function<void()> body) {
  std::lock_guard lock(threadsMutex_);
  const SignalsBlocked blocked;
  pthread_t thread{};
  if (!startPosixThread(std::move(body), thread)) return {HostStatus::NoResources};
  threads_.push_back(thread);
  return {HostStatus::Ok, static_cast<ThreadHandle>(threads_.size() - 1)};
}

void PosixClock::joinThread(ThreadHandle thread) {
  pthread_t joined{};
  {
    std::lock_guard lock(threadsMutex_);
    joined = threads_.at(static_cast<std::size_t>(thread));
  }
  pthread_join(joined, nullptr);
}

std::unique_ptr<Wakeup> PosixClock::newWakeup() {
  return std::make_unique<ConditionWakeup>();
}

}  // namespace kelpod3
