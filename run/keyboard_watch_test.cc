#include "run/keyboard_watch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "fake/fake_host.h"
#include "screen/console.h"

namespace kelpod3 {
namespace {

class KeyboardWatchTest : public testing::Test {
 protected:
  FakeHost host;
  StreamWait wait;
  Console console{host, wait};
  KeyboardWatch watch{host, console};
};

TEST_F(KeyboardWatchTest, OrdinaryKeysAreNoEvents) {
  watch.record('a');
  watch.record('\r');
  EXPECT_EQ(watch.takeEvents(), 0);
  EXPECT_FALSE(console.printerEcho());
}

TEST_F(KeyboardWatchTest, PrinterEchoKeyToggles) {
  watch.record(KeyboardWatch::kPrinterEchoKey);
  EXPECT_EQ(watch.takeEvents(), 0);
  EXPECT_TRUE(console.printerEcho());
  watch.record(KeyboardWatch::kPrinterEchoKey);
  watch.takeEvents();
  EXPECT_FALSE(console.printerEcho());
}

// Keys typed on a terminal and read by the watch's own thread; the program
// takes its events on a thread of the fake host, so that the test can look
// at it while it is held.
class KeyboardPauseTest : public KeyboardWatchTest {
 protected:
  KeyboardPauseTest() {
    host.terminal.setTerminal(StdStream::Input, true);
    host.terminal.setTerminal(StdStream::Output, true);
    EXPECT_TRUE(watch.start());
  }

  // Pauses the program: it takes its events on a thread and is held there.
  void pauseProgram() {
    host.terminal.typeKeys(std::string(1, static_cast<char>(KeyboardWatch::kPauseKey)));
    host.clock.settle();
    program_ = host.clock.startProgramThread([this] { events_ = watch.takeEvents(); }).value;
    host.clock.settle();
  }
  bool held() const { return !host.clock.finished(program_); }
  // The events the program took once it went on.
  int events() {
    host.clock.joinThread(program_);
    return events_;
  }

 private:
  ThreadHandle program_ = 0;
  int events_ = -1;
};

TEST_F(KeyboardPauseTest, PauseHoldsUntilAKeyOtherThanThePauseKey) {
  pauseProgram();
  EXPECT_TRUE(held());
  host.clock.advance(3'600'000'000);
  host.clock.settle();
  EXPECT_TRUE(held()) << "a pause lasts as long as nobody types";
  host.terminal.typeKeys(std::string(1, static_cast<char>(KeyboardWatch::kPauseKey)));
  host.clock.settle();
  EXPECT_TRUE(held()) << "the pause key does not end a pause";
  host.terminal.typeKeys(std::string(1, static_cast<char>(KeyboardWatch::kPrinterEchoKey)));
  host.clock.settle();
  EXPECT_TRUE(held()) << "the printer echo key does not end a pause";
  EXPECT_TRUE(console.printerEcho());
  host.terminal.typeKeys("x");
  host.clock.settle();
  EXPECT_FALSE(held());
  EXPECT_EQ(events(), 0);
}

// On a drawn screen the pause shows its mark while it holds, and the
// drawing after it takes the mark away (AnsiTerminal draws the cells again).
TEST(KeyboardPauseShown, TheMarkShowsWhileThePauseHolds) {
  FakeHost host;
  StreamWait wait;
  host.terminal.setTerminal(StdStream::Input, true);
  host.terminal.setTerminal(StdStream::Output, true);
  Console console(host, wait);
  KeyboardWatch watch(host, console);
  ASSERT_TRUE(watch.start());
  console.writeBytes("title");
  console.flush();
  host.terminal.clearOutput();
  host.terminal.typeKeys(std::string(1, static_cast<char>(KeyboardWatch::kPauseKey)));
  host.clock.settle();
  const ThreadHandle program = host.clock.startProgramThread([&] { watch.takeEvents(); }).value;
  host.clock.settle();
  ASSERT_FALSE(host.clock.finished(program));
  EXPECT_NE(host.terminal.output().find("Paused:"), std::string::npos) << host.terminal.output();
  host.terminal.clearOutput();
  host.terminal.typeKeys("x");
  host.clock.settle();
  host.clock.joinThread(program);
  EXPECT_NE(host.terminal.output(), "") << "the mark stays after the pause";
  EXPECT_EQ(host.terminal.output().find("Paused"), std::string::npos);
  watch.stop();
}

// On a terminal that shows no drawn screen (TERM=dumb) the reader follows
// the stops: the key mode is put back before the process stops and set
// again after it goes on. A drawn screen's thread does that instead.
TEST(KeyboardStops, TheReaderFollowsTheStopsWhenNothingIsDrawn) {
  for (bool dumb : {true, false}) {
    SCOPED_TRACE(dumb);
    FakeHost host;
    if (dumb) host.environment.set("TERM", "dumb");
    host.terminal.setTerminal(StdStream::Input, true);
    host.terminal.setTerminal(StdStream::Output, true);
    StreamWait wait;
    Console console(host, wait);
    KeyboardWatch watch(host, console);
    ASSERT_TRUE(watch.start());
    host.clock.settle();
    EXPECT_EQ(host.signals.stopsWatched(), dumb);
    host.signals.raiseStop();
    host.clock.advance(1'000'000);
    host.clock.settle();
    EXPECT_EQ(host.signals.processStops(), dumb ? 1 : 0);
    EXPECT_EQ(host.terminal.keyModeLeaves(), dumb ? 1 : 0);
    EXPECT_EQ(host.terminal.keyModeResumes(), dumb ? 1 : 0);
    EXPECT_FALSE(host.terminal.modesAsBefore());
    watch.stop();
    EXPECT_TRUE(host.terminal.modesAsBefore());
  }
}

// A signal ends the wait at once, without the time going on.
// A terminal that hangs up (closed, nobody there to type) ends a pause and
// the closing prompt's wait as a key does, and the reader ends.
TEST_F(KeyboardPauseTest, AHangUpEndsEveryWaitForAKey) {
  pauseProgram();
  ASSERT_TRUE(held());
  host.terminal.hangUp();
  host.clock.settle();
  EXPECT_FALSE(held());
  EXPECT_EQ(events(), 0);
  const ThreadHandle prompt = host.clock.startProgramThread([this] { watch.waitForKey(); }).value;
  host.clock.settle();
  EXPECT_TRUE(host.clock.finished(prompt)) << "the prompt waits for a key nobody can type";
  host.clock.joinThread(prompt);
  watch.stop();
  EXPECT_TRUE(host.terminal.modesAsBefore());
}

TEST_F(KeyboardPauseTest, BreakDuringAPauseEndsOnlyThePause) {
  pauseProgram();
  ASSERT_TRUE(held());
  host.signals.raise(SIGINT);
  host.clock.settle();
  EXPECT_FALSE(held());
  EXPECT_EQ(events(), 0);
  EXPECT_EQ(watch.takeEvents(), 0);
  EXPECT_EQ(host.clock.monotonicMicros(), 0);
}

TEST_F(KeyboardPauseTest, TerminatingSignalsEndThePauseAndTheRun) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    pauseProgram();
    ASSERT_TRUE(held());
    host.signals.raise(signal);
    host.clock.settle();
    EXPECT_FALSE(held());
    EXPECT_EQ(events(), signal);
    host.clock.advance(1'000'000);  // the reader rests a moment after a signal
  }
}

TEST_F(KeyboardWatchTest, SignalsEndTheRunAtTheNextStatement) {
  ASSERT_TRUE(watch.start());
  host.signals.raise(SIGINT);
  EXPECT_EQ(watch.takeEvents(), SIGINT);
  EXPECT_EQ(watch.takeEvents(), 0);
}

}  // namespace
}  // namespace kelpod3
