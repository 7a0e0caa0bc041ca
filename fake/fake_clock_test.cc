#include "fake/fake_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelpod3 {
namespace {

// A thread waits on its wakeup with a timeout and notes how each wait ended.
TEST(FakeClockTest, WaitsEndByAWakeOrWhenTheClockReachesTheirDeadline) {
  FakeClock clock;
  std::unique_ptr<Wakeup> wakeup = clock.newWakeup();
  std::vector<bool> ends;  // read by the test only after settle
  ThreadHandle thread = clock
                            .startThread([&] {
                              for (int i = 0; i < 3; ++i) ends.push_back(wakeup->wait(1000));
                            })
                            .value;
  clock.settle();
  EXPECT_TRUE(ends.empty());
  clock.advance(999);
  clock.settle();
  EXPECT_TRUE(ends.empty()) << "the deadline is not reached yet";
  clock.advance(1);
  clock.settle();
  EXPECT_EQ(ends, std::vector<bool>{false});
  wakeup->wake();
  clock.settle();
  EXPECT_EQ(ends, (std::vector<bool>{false, true}));
  EXPECT_FALSE(clock.finished(thread));
  wakeup->wake();
  clock.settle();
  EXPECT_TRUE(clock.finished(thread));
  clock.joinThread(thread);
  EXPECT_EQ(clock.monotonicMicros(), 1000);
}

TEST(FakeClockTest, AWakeBeforeTheWaitIsKeptForIt) {
  FakeClock clock;
  std::unique_ptr<Wakeup> wakeup = clock.newWakeup();
  wakeup->wake();
  EXPECT_TRUE(wakeup->wait(-1));
  EXPECT_FALSE(wakeup->wait(0));
}

// When the test's own thread waits too, nothing else can move the clock: it
// jumps to the earliest deadline, and each thread wakes at its own.
TEST(FakeClockTest, WhenEveryThreadWaitsTheClockJumpsToTheEarliestDeadline) {
  FakeClock clock;
  std::vector<std::int64_t> wokeAt;
  std::mutex noted;
  ThreadHandle thread = clock
                            .startThread([&] {
                              for (int i = 0; i < 3; ++i) {
                                clock.sleep(30);
                                std::lock_guard lock(noted);
                                wokeAt.push_back(clock.monotonicMicros());
                              }
                            })
                            .value;
  clock.sleep(100);
  EXPECT_EQ(clock.monotonicMicros(), 100);
  clock.joinThread(thread);
  EXPECT_EQ(wokeAt, (std::vector<std::int64_t>{30, 60, 90}));
}

TEST(FakeClockTest, ARefusedStartRunsNothing) {
  FakeClock clock;
  clock.threadStart = {HostStatus::NoResources, 1};
  bool ran = false;
  HostResult<ThreadHandle> first = clock.startThread([] {});
  HostResult<ThreadHandle> second = clock.startThread([&] { ran = true; });
  ASSERT_TRUE(first.ok());
  clock.joinThread(first.value);
  EXPECT_EQ(second.status, HostStatus::NoResources);
  clock.settle();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kelpod3
