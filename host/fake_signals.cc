/*
 * Keeps raised signals in a queue guarded by one mutex, which is released before the terminal is
 * woken or the take hook runs.
 */
#include "host/fake_signals.h"

namespace kelpod3 {

void FakeSignals::raise(int signal) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(signal);
  }
  // The signal is queued first, so a thread woken here already finds it pending.
  terminal_.wakeKeyWait();
}

bool FakeSignals::watched() const {
  std::lock_guard lock(mutex_);
  return watched_;
}

bool FakeSignals::pending() const {
  std::lock_guard lock(mutex_);
  return !pending_.empty();
}

void FakeSignals::onTake(std::function<int()> hook) {
  std::lock_guard lock(mutex_);
  takeHook_ = std::move(hook);
}

void FakeSignals::watch() {
  std::lock_guard lock(mutex_);
  watched_ = true;
}

int FakeSignals::take() {
  // The hook runs from a copy with the mutex free, because raise locks the same non-recursive
  // mutex.
  std::function<int()> hook;
  {
    std::lock_guard lock(mutex_);
    hook = takeHook_;
  }
  if (hook) {
    if (int signal = hook()) raise(signal);
  }
  std::lock_guard lock(mutex_);
  if (pending_.empty()) return 0;
  const int signal = pending_.front();
  pending_.pop_front();
  return signal;
}

void FakeSignals::endBy(int signal) {
  std::lock_guard lock(mutex_);
  endedBy_ = signal;
}

int FakeSignals::endedBy() const {
  std::lock_guard lock(mutex_);
  return endedBy_;
}

}  // namespace kelpod3
