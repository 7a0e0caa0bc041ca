#include "screen/screen_drawing.h"

#include <gtest/gtest.h>

#include <string>

#include "errors/raised_error_testing.h"
#include "fake/fake_host.h"

namespace kelpod3 {
namespace {

// The bytes of one drawing that sends `cells`: line wrap is off while it draws.
std::string drawing(const std::string& cells) {
  return "\x1b[?7l" + cells + "\x1b[?7h";
}

// A screen drawn on a fake terminal, after its first drawing.
struct Drawn {
  Drawn() {
    write("a");
    host.terminal.clearOutput();
  }

  void write(std::string_view text) {
    drawing.change([&] { screen.write(text); });
  }
  // The time moves on and every thread has done what it can.
  void after(std::int64_t micros) {
    host.clock.advance(micros);
    host.clock.settle();
  }

  FakeHost host;
  StreamWait wait;
  ScreenModel screen;
  ScreenDrawing drawing{host, wait, screen};
};

// The program waits (for a slow input, say) right after a change that came
// too soon after the last drawing: the drawing thread draws it once the screen
// has gone a whole interval without changing.
TEST(ScreenDrawing, AChangeLeftForLaterIsDrawnWhenTheProgramGoesQuiet) {
  Drawn drawn;
  ASSERT_TRUE(drawn.drawing.start());
  drawn.write("b");
  drawn.after(0);
  EXPECT_EQ(drawn.host.terminal.output(), "");
  drawn.after(TerminalView::kDrawIntervalMicros - 1);
  EXPECT_EQ(drawn.host.terminal.output(), "") << "drawn before the screen was quiet long enough";
  drawn.after(1);
  EXPECT_EQ(drawn.host.terminal.output(), drawing("b"));
}

TEST(ScreenDrawing, NothingIsDrawnByTheThreadOnceItIsStopped) {
  Drawn drawn;
  ASSERT_TRUE(drawn.drawing.start());
  drawn.write("b");
  drawn.drawing.stop();
  drawn.after(TerminalView::kDrawIntervalMicros);
  EXPECT_EQ(drawn.host.terminal.output(), "");
  drawn.drawing.flush();
  EXPECT_EQ(drawn.host.terminal.output(), drawing("b"));
}

// A stop asked for (SIGTSTP): the terminal is left as before the run (cursor
// shown, line wrap on, the modes put back), then the process stops; on going
// on, or after a stop nobody could catch (SIGCONT alone), the key mode is
// set again and the whole screen drawn anew on a cleared terminal.
TEST(ScreenDrawing, AStopPutsTheTerminalBackAndTheContinueDrawsEverythingAnew) {
  for (const bool stopWanted : {true, false}) {
    SCOPED_TRACE(stopWanted);
    Drawn drawn;
    drawn.host.terminal.enterKeyMode();
    ASSERT_TRUE(drawn.drawing.start());
    drawn.after(0);
    EXPECT_TRUE(drawn.host.signals.stopsWatched());
    if (stopWanted) {
      drawn.host.signals.raiseStop();
    } else {
      drawn.host.signals.raiseContinue();
    }
    drawn.after(TerminalView::kDrawIntervalMicros);
    const std::string output = drawn.host.terminal.output();
    EXPECT_EQ(drawn.host.signals.processStops(), stopWanted ? 1 : 0);
    EXPECT_EQ(drawn.host.terminal.keyModeLeaves(), stopWanted ? 1 : 0);
    EXPECT_EQ(drawn.host.terminal.keyModeResumes(), 1);
    EXPECT_FALSE(drawn.host.terminal.modesAsBefore()) << "the key mode is not set again";
    const std::size_t left = output.find("\x1b[0m\x1b[?7h\x1b[?25h");
    EXPECT_EQ(left != std::string::npos, stopWanted) << output;
    const std::size_t cleared = output.find("\x1b[2J");
    ASSERT_NE(cleared, std::string::npos) << output;
    EXPECT_TRUE(left == std::string::npos || left < cleared);
    EXPECT_NE(output.find('a', cleared), std::string::npos) << "the screen is not drawn anew";
    drawn.drawing.stop();
  }
}

TEST(ScreenDrawing, AHostThatRefusesTheThreadIsReported) {
  Drawn drawn;
  drawn.host.clock.threadStart.status = HostStatus::NoResources;
  EXPECT_FALSE(drawn.drawing.start());
  drawn.write("b");
  drawn.drawing.flush();
  EXPECT_EQ(drawn.host.terminal.output(), drawing("b"));
}

TEST(ScreenDrawing, ABellRingsOnceWithTheDrawingOfItsChange) {
  Drawn drawn;
  drawn.write("\a\a");
  drawn.host.clock.advance(TerminalView::kDrawIntervalMicros);
  drawn.write("c");
  EXPECT_EQ(drawn.host.terminal.output(), drawing("c\a"));
  drawn.host.terminal.clearOutput();
  drawn.host.clock.advance(TerminalView::kDrawIntervalMicros);
  drawn.write("d");
  EXPECT_EQ(drawn.host.terminal.output(), drawing("d"));
}

TEST(ScreenDrawing, WhatAChangeDidBeforeItThrewIsDrawn) {
  Drawn drawn;
  drawn.host.clock.advance(TerminalView::kDrawIntervalMicros);
  EXPECT_EQ(
      raisedError([&] { drawn.drawing.change([&] { drawn.screen.locate(26, 1, 1, {}, {}); }); }),
      5);
  EXPECT_EQ(drawn.host.terminal.output(), drawing("\x1b[?25h"));
}

}  // namespace
}  // namespace kelpod3
