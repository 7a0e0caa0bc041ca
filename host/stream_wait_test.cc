#include "host/stream_wait.h"

#include <gtest/gtest.h>

#include "fake/fake_clock.h"

namespace kelpod3 {
namespace {

constexpr std::int64_t kLimit = 500'000;

// During the run only a pending signal ends a wait; in the closing the limit
// runs from the closing's start after a signalled end, else from the first
// signal a wait finds, and a later signal does not move it.
TEST(StreamWaitTest, RunWaitsEndBySignalClosingWaitsByTheLimit) {
  FakeClock clock;
  StreamWait run;
  EXPECT_EQ(run.givenUp(clock, false), HostStatus::Ok);
  EXPECT_EQ(run.givenUp(clock, true), HostStatus::Interrupted);

  StreamWait signalled;
  signalled.beginClosing(kLimit, true, clock.monotonicMicros());
  EXPECT_TRUE(signalled.closing());
  EXPECT_EQ(signalled.givenUp(clock, true), HostStatus::Ok) << "a signal no longer ends a wait";
  clock.advance(kLimit - 1);
  EXPECT_EQ(signalled.givenUp(clock, false), HostStatus::Ok);
  clock.advance(1);
  EXPECT_EQ(signalled.givenUp(clock, false), HostStatus::Stalled);

  StreamWait quiet;
  quiet.beginClosing(kLimit, false, clock.monotonicMicros());
  clock.advance(10 * kLimit);
  EXPECT_EQ(quiet.givenUp(clock, false), HostStatus::Ok) << "no limit before a signal";
  EXPECT_EQ(quiet.givenUp(clock, true), HostStatus::Ok) << "the first signal starts the limit";
  clock.advance(kLimit / 2);
  EXPECT_EQ(quiet.givenUp(clock, true), HostStatus::Ok) << "a later signal does not restart it";
  clock.advance(kLimit / 2);
  EXPECT_EQ(quiet.givenUp(clock, false), HostStatus::Stalled);
}

// A signal that the closing took itself, before any wait found it pending,
// starts the limit as well; one taken later does not move it.
TEST(StreamWaitTest, ASignalTakenInTheClosingStartsTheLimit) {
  FakeClock clock;
  StreamWait wait;
  wait.beginClosing(kLimit, false, clock.monotonicMicros());
  wait.signalTaken(clock.monotonicMicros());
  clock.advance(kLimit / 2);
  wait.signalTaken(clock.monotonicMicros());
  EXPECT_EQ(wait.givenUp(clock, false), HostStatus::Ok);
  clock.advance(kLimit / 2);
  EXPECT_EQ(wait.givenUp(clock, false), HostStatus::Stalled);
}

}  // namespace
}  // namespace kelpod3
