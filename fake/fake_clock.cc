/*
 * Runs simulated time over real threads by counting, in running_, the threads that are not
 * waiting. A wait enters through block, which lowers the count; end raises it on the waiter's
 * behalf before that thread wakes. When the count falls to zero outside settle, oneStopped moves
 * now_ to the earliest deadline and ends the waits due by then. One mutex guards this state, and
 * block, end, endWaitsDueBy and oneStopped expect their caller to hold it.
 */
#include "fake/fake_clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "fake/fake_thread_rules.h"

namespace kelpod3 {

// A wake that finds no wait is kept for the next one.
class FakeClock::ClockWakeup : public Wakeup {
 public:
  explicit ClockWakeup(FakeClock& clock) : clock_(clock) {}

  void wake() override {
    std::lock_guard lock(clock_.mutex_);
    woken_ = true;
    // A deadline may have ended this wait while its thread has not yet got the mutex back; ending
    // it again would count that thread as running twice.
    if (waiting_ && !waiting_->ended) clock_.end(*waiting_);
  }

  bool wait(std::int64_t timeoutMicros) override {
    std::unique_lock lock(clock_.mutex_);
    if (!woken_) {
      Waiter waiter;
      // A negative timeout leaves no deadline, so only a wake ends the wait; zero gives a deadline
      // of now, for which block returns at once.
      if (timeoutMicros >= 0) waiter.deadline = clock_.now_ + timeoutMicros;
      waiting_ = &waiter;
      clock_.block(lock, waiter);
      waiting_ = nullptr;
    }
    return std::exchange(woken_, false);
  }

 private:
  FakeClock& clock_;
  bool woken_ = false;         // guarded by the clock's mutex
  Waiter* waiting_ = nullptr;  // guarded by the clock's mutex
};

std::int64_t FakeClock::monotonicMicros() {
  std::lock_guard lock(mutex_);
  return now_;
}

void FakeClock::advance(std::int64_t micros) {
  std::lock_guard lock(mutex_);
  now_ += micros;
  endWaitsDueBy(now_);
}

void FakeClock::settle() {
  std::unique_lock lock(mutex_);
  // The caller steps out of the count, and the flag keeps the time from jumping when the count
  // then reaches zero.
  settling_ = true;
  --running_;
  changed_.notify_all();
  changed_.wait(lock, [this] { return running_ == 0; });
  ++running_;
  settling_ = false;
}

bool FakeClock::finished(ThreadHandle thread) const {
  std::lock_guard lock(mutex_);
  return threads_.at(thread).finished;
}

int FakeClock::threadStarts() const {
  std::lock_guard lock(mutex_);
  return threadStarts_;
}

HostResult<ThreadHandle> FakeClock::startThread(std::function<void()> body) {
  return start(std::move(body), true);
}

HostResult<ThreadHandle> FakeClock::startProgramThread(std::function<void()> body) {
  return start(std::move(body), false);
}

HostResult<ThreadHandle> FakeClock::start(std::function<void()> body, bool besideTheProgram) {
  std::lock_guard lock(mutex_);
  ++threadStarts_;
  if (threadStart.strikes()) return {threadStart.status};
  const ThreadHandle handle = nextThread_++;
  // Counted before the thread exists, so that settle cannot see zero before the body has begun.
  // finish needs the mutex held here, so it cannot run before the entry is complete.
  ++running_;
  threads_[handle].starter = FakeThreadRules::callingThread();
  threads_[handle].thread = std::thread([this, handle, besideTheProgram, body = std::move(body)] {
    if (besideTheProgram) {
      FakeThreadRules::runBesideTheProgram(body);
    } else {
      body();
    }
    finish(handle);
  });
  return {HostStatus::Ok, handle};
}

// A thread is joined once, by the thread that started it.
void FakeClock::joinThread(ThreadHandle thread) {
  std::unique_lock lock(mutex_);
  const auto found = threads_.find(thread);
  if (found == threads_.end()) {
    FakeThreadRules::broken("Clock::joinThread of a thread joined already or never started",
                            "each started thread joined once");
  }
  Thread& joined = found->second;
  if (joined.starter != FakeThreadRules::callingThread()) {
    FakeThreadRules::broken("Clock::joinThread", "the thread that started it");
  }
  if (!joined.finished) {
    Waiter waiter;
    joined.joiner = &waiter;
    block(lock, waiter);
  }
  // Moved out first because destroying a joinable std::thread terminates the process; the real
  // join then happens without the mutex.
  std::thread ended = std::move(joined.thread);
  threads_.erase(thread);
  lock.unlock();
  ended.join();
}

std::unique_ptr<Wakeup> FakeClock::newWakeup() {
  return std::make_unique<ClockWakeup>(*this);
}

void FakeClock::sleep(std::int64_t micros) {
  std::unique_lock lock(mutex_);
  Waiter waiter{now_ + micros};
  block(lock, waiter);
}

void FakeClock::sleepMillis(int ms) {
  sleep(std::int64_t{ms} * 1000);
}

// A wait whose deadline has come returns at once.
void FakeClock::block(std::unique_lock<std::mutex>& lock, Waiter& waiter) {
  if (waiter.deadline && *waiter.deadline <= now_) return;
  // Listed before it is counted as stopped, so that its own deadline takes part in the jump. The
  // jump may end it before the wait below begins, which the predicate then sees.
  waiters_.push_back(&waiter);
  oneStopped();
  changed_.wait(lock, [&] { return waiter.ended; });
  std::erase(waiters_, &waiter);
}

void FakeClock::end(Waiter& waiter) {
  waiter.ended = true;
  ++running_;
  changed_.notify_all();
}

void FakeClock::endWaitsDueBy(std::int64_t time) {
  for (Waiter* waiter : waiters_) {
    if (!waiter->ended && waiter->deadline && *waiter->deadline <= time) end(*waiter);
  }
}

// When nothing runs any more, and the test is not just letting the threads
// settle, the time jumps to the earliest deadline.
void FakeClock::oneStopped() {
  --running_;
  changed_.notify_all();
  if (running_ > 0 || settling_) return;
  std::optional<std::int64_t> earliest;
  for (const Waiter* waiter : waiters_) {
    if (!waiter->ended && waiter->deadline) {
      earliest = std::min(earliest.value_or(*waiter->deadline), *waiter->deadline);
    }
  }
  if (!earliest) {
    std::fputs("FakeClock: every thread waits and nothing can end a wait\n", stderr);
    std::abort();
  }
  now_ = std::max(now_, *earliest);
  endWaitsDueBy(now_);
}

void FakeClock::finish(ThreadHandle thread) {
  std::lock_guard lock(mutex_);
  Thread& finished = threads_.at(thread);
  finished.finished = true;
  // The joiner counts as running before this thread is taken out: with only this thread running
  // the count goes 1, 2, 1, and the time does not jump.
  if (finished.joiner) end(*finished.joiner);
  oneStopped();
}

}  // namespace kelpod3
