#include "screen/stop_follower.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fake/fake_host.h"

namespace kelpod3 {
namespace {

// One look of the follower, on a thread beside the program as in a run.
void followOnce(FakeHost& host, StopFollower& follower, const std::function<void()>& putBack,
                const std::function<void()>& drawAnew) {
  const ThreadHandle thread =
      host.clock.startThread([&] { follower.follow(putBack, drawAnew); }).value;
  host.clock.joinThread(thread);
}

// What one look of the follower did.
struct Followed {
  int putBacks = 0;
  int processStops = 0;
  int drawings = 0;
  int keyModeResumes = 0;
};

// Every pairing of stops (S) and continues (C) before one look: the later of
// the two decides. A stop is obeyed (put back, stopped, set again and drawn
// anew); a continue after it takes it back, and the terminal is only set
// again and drawn anew; nothing happened: nothing is done.
TEST(StopFollower, TheLaterOfAStopAndAContinueDecides) {
  struct Case {
    std::string events;
    Followed expected;
  } cases[] = {
      {"", {0, 0, 0, 0}},    {"S", {1, 1, 1, 1}},    {"C", {0, 0, 1, 1}},
      {"SC", {0, 0, 1, 1}},  {"CS", {1, 1, 1, 1}},   {"SCS", {1, 1, 1, 1}},
      {"CSC", {0, 0, 1, 1}}, {"SSCC", {0, 0, 1, 1}}, {"CCSS", {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    FakeHost host;
    host.terminal.enterKeyMode();
    StopFollower follower(host);
    follower.watch();
    for (char event : c.events) {
      if (event == 'S') host.signals.raiseStop();
      if (event == 'C') host.signals.raiseContinue();
    }
    Followed seen;
    followOnce(
        host, follower, [&] { ++seen.putBacks; }, [&] { ++seen.drawings; });
    seen.processStops = host.signals.processStops();
    seen.keyModeResumes = host.terminal.keyModeResumes();
    EXPECT_EQ(seen.putBacks, c.expected.putBacks);
    EXPECT_EQ(seen.processStops, c.expected.processStops);
    EXPECT_EQ(seen.drawings, c.expected.drawings);
    EXPECT_EQ(seen.keyModeResumes, c.expected.keyModeResumes);
    EXPECT_EQ(host.terminal.keyModeLeaves(), c.expected.putBacks);
    EXPECT_FALSE(host.terminal.modesAsBefore());

    followOnce(
        host, follower, [&] { ++seen.putBacks; }, [&] { ++seen.drawings; });
    EXPECT_EQ(seen.drawings, c.expected.drawings) << "a look hands out each event once";
  }
}

// A continue that comes while the terminal is being put back for a stop
// takes the stop back: the process does not stop, and the terminal is set
// again at once.
TEST(StopFollower, AContinueWhileFollowingAStopWins) {
  FakeHost host;
  host.terminal.enterKeyMode();
  StopFollower follower(host);
  follower.watch();
  host.signals.raiseStop();
  int drawings = 0;
  followOnce(
      host, follower, [&] { host.signals.raiseContinue(); }, [&] { ++drawings; });
  EXPECT_EQ(host.signals.processStops(), 0);
  EXPECT_EQ(drawings, 1);
  EXPECT_FALSE(host.terminal.modesAsBefore());
}

}  // namespace
}  // namespace kelpod3
