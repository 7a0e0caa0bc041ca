/*
 * Keeps the signals a test raises until the program takes them, first in, first out, with stop and
 * continue requests held apart as two flags. Raising works from any thread and also runs the
 * listeners, which is how a key wait of the terminal ends. The program's side is checked against
 * the thread rules before the lock is taken. watch must come before a raise for the signal to be
 * queued at all.
 */
#include "fake/fake_signals.h"

#include <algorithm>
#include <utility>

namespace kelpod3 {

// Before watch the signal's default action ends the process; a repeat of a
// pending signal merges with it.
void FakeSignals::raise(int signal) {
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard lock(mutex_);
    if (!watched_) {
      endedBy_ = signal;
      return;
    }
    if (std::find(pending_.begin(), pending_.end(), signal) == pending_.end()) {
      pending_.push_back(signal);
    }
    // The listeners are copied so that they run after the lock is released; one that calls back
    // into this object, to pending() say, would otherwise block on mutex_.
    listeners = raiseListeners_;
  }
  noteArrival();
  for (const std::function<void()>& listener : listeners) listener();
}

bool FakeSignals::watched() const {
  std::lock_guard lock(mutex_);
  return watched_;
}

bool FakeSignals::pending() {
  std::lock_guard lock(mutex_);
  return !pending_.empty();
}

void FakeSignals::onRaise(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  raiseListeners_.push_back(std::move(listener));
}

HostStatus FakeSignals::stalledWaitEnd(const StreamWait& wait) {
  // In the closing a pending signal no longer matters, so this test comes first. pending() locks
  // mutex_ itself, so it must not be held here.
  if (wait.closing()) return HostStatus::Stalled;
  return pending() ? HostStatus::Interrupted : HostStatus::Stalled;
}

void FakeSignals::watch() {
  rules_.onProgramThread("Signals::watch");
  std::lock_guard lock(mutex_);
  watched_ = true;
}

int FakeSignals::take() {
  rules_.onProgramThread("Signals::take");
  std::lock_guard lock(mutex_);
  if (pending_.empty()) return 0;
  const int signal = pending_.front();
  pending_.pop_front();
  return signal;
}

void FakeSignals::endBy(int signal) {
  rules_.onProgramThread("Signals::endBy");
  std::lock_guard lock(mutex_);
  endedBy_ = signal;
}

int FakeSignals::endedBy() const {
  std::lock_guard lock(mutex_);
  return endedBy_;
}

void FakeSignals::raiseStop() {
  std::lock_guard lock(mutex_);
  stopPending_ = true;
  continuePending_ = false;
}

void FakeSignals::raiseContinue() {
  std::lock_guard lock(mutex_);
  stopPending_ = false;
  continuePending_ = true;
}

bool FakeSignals::stopsWatched() const {
  std::lock_guard lock(mutex_);
  return stopsWatched_;
}

int FakeSignals::processStops() const {
  std::lock_guard lock(mutex_);
  return processStops_;
}

void FakeSignals::watchStops() {
  rules_.onProgramThread("Signals::watchStops");
  std::lock_guard lock(mutex_);
  stopsWatched_ = true;
}

StopEvent FakeSignals::takeStop() {
  rules_.onDutyThread(FakeThreadRules::Duty::FollowingStops, "Signals::takeStop");
  std::lock_guard lock(mutex_);
  // A stop is only reported and stays pending until stopProcess obeys it, while a continue is used
  // up by being reported.
  if (stopPending_) return StopEvent::Stop;
  return std::exchange(continuePending_, false) ? StopEvent::Continued : StopEvent::None;
}

void FakeSignals::stopProcess() {
  rules_.onDutyThread(FakeThreadRules::Duty::FollowingStops, "Signals::stopProcess");
  std::lock_guard lock(mutex_);
  continuePending_ = false;
  // A continue raised since takeStop has cleared the stop, so nothing is counted then.
  if (std::exchange(stopPending_, false)) ++processStops_;
}

}  // namespace kelpod3
