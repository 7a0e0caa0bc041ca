// FakeThreadRules: the thread rules of the host's parts (host/terminal.h,
// host/signals.h), checked by the fake. A call from a thread that the part's
// contract does not allow ends the test at once, with a message that names
// the call and the threads its contract allows. Which threads are beside the
// program the fake knows, as its clock starts them (runBesideTheProgram);
// every other thread runs as the program's (the test's own, or one a test
// starts to run the program: FakeClock::startProgramThread). The thread that
// reads keys first is the one that reads standard input (the keyboard thread,
// or the program's where none runs), and the thread beside the program that
// follows a stop first is the follower, each until it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

namespace kelpod3 {

class FakeThreadRules {
 public:
  enum class Duty { ReadingKeys, FollowingStops };

  // Runs `body` on the calling thread as a thread beside the program.
  static void runBesideTheProgram(const std::function<void()>& body);
  // Which thread calls: one number for each thread beside the program, 0 for
  // the program's.
  static std::uint64_t callingThread();
  // Ends the test: `call` came from a thread that `allowed` does not name.
  [[noreturn]] static void broken(const char* call, const char* allowed);

  // `call` may come from the program's thread only.
  void onProgramThread(const char* call) const;
  // `call` may come from the one thread that does `duty`.
  void onDutyThread(Duty duty, const char* call);
  // `call` may come from any thread but the keyboard thread.
  void offKeyboardThread(const char* call) const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t owners_[2] = {0, 0};  // the thread of each duty; 0 for none
};

}  // namespace kelpod3
