#include "fake/fake_thread_rules.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace kelpod3 {

namespace {

// Each thread beside the program has a number of its own, never used again;
// the program's threads have 0.
thread_local std::uint64_t currentThread = 0;
std::atomic<std::uint64_t> nextThread{1};
std::mutex liveMutex;
std::set<std::uint64_t> liveThreads;  // guarded by liveMutex

bool alive(std::uint64_t thread) {
  std::lock_guard lock(liveMutex);
  return liveThreads.contains(thread);
}

const char* dutyThread(FakeThreadRules::Duty duty) {
  switch (duty) {
    case FakeThreadRules::Duty::ReadingKeys:
      return "the one thread that reads standard input";
    case FakeThreadRules::Duty::FollowingStops:
      return "the one thread that follows the stops";
  }
  return "";
}

}  // namespace

void FakeThreadRules::runBesideTheProgram(const std::function<void()>& body) {
  const std::uint64_t thread = nextThread++;
  {
    std::lock_guard lock(liveMutex);
    liveThreads.insert(thread);
  }
  currentThread = thread;
  body();
  currentThread = 0;
  std::lock_guard lock(liveMutex);
  liveThreads.erase(thread);
}

std::uint64_t FakeThreadRules::callingThread() {
  return currentThread;
}

void FakeThreadRules::onProgramThread(const char* call) const {
  if (currentThread != 0) broken(call, "the program's thread");
}

// Keys are read by the program's thread itself where no keyboard thread runs
// (standard input no terminal, read as a file).
void FakeThreadRules::onDutyThread(Duty duty, const char* call) {
  if (currentThread == 0 && duty == Duty::FollowingStops) broken(call, dutyThread(duty));
  std::lock_guard lock(mutex_);
  std::uint64_t& owner = owners_[static_cast<int>(duty)];
  if (owner != currentThread && owner != 0 && alive(owner)) broken(call, dutyThread(duty));
  owner = currentThread;
}

void FakeThreadRules::offKeyboardThread(const char* call) const {
  std::lock_guard lock(mutex_);
  if (currentThread != 0 && currentThread == owners_[static_cast<int>(Duty::ReadingKeys)]) {
    broken(call, "any thread but the keyboard thread");
  }
}

void FakeThreadRules::broken(const char* call, const char* allowed) {
  std::fprintf(stderr, "fake host: %s called from %s; its contract allows %s\n", call,
               currentThread == 0 ? "the program's thread" : "a thread beside the program",
               allowed);
  std::abort();
}

}  // namespace kelpod3
