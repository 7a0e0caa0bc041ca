#include "screen/screen_drawing.h"

#include <gtest/gtest.h>

#include <string>

#include "errors/raised_error_testing.h"
#include "fake/fake_host.h"
#include "screen/ansi_terminal.h"
#include "screen/scripted_writes_testing.h"
#include "screen/terminal_emulator_testing.h"

namespace kelpod3 {
namespace {

FakeHost& asTerminal(FakeHost& host) {
  host.terminal.setTerminal(StdStream::Output, true);
  host.terminal.setUtf8Locale(true);
  return host;
}

// A screen drawn on a fake terminal, after its first drawing ("a" on row 1).
struct Drawn {
  Drawn() {
    write("a");
    shown();
  }

  void write(std::string_view text) {
    drawing.change([&] { screen.write(text); });
  }
  // The time moves on and every thread has done what it can.
  void after(std::int64_t micros) {
    host.clock.advance(micros);
    host.clock.settle();
  }
  // The writes to the terminal since the last look.
  std::vector<std::string> sent() {
    const std::vector<std::string>& pieces = writes.pieces(StdStream::Output);
    std::vector<std::string> since(pieces.begin() + static_cast<std::ptrdiff_t>(seen),
                                   pieces.end());
    seen = pieces.size();
    return since;
  }
  // The terminal, fed what was sent since the last look.
  const TerminalEmulator& shown() {
    for (const std::string& piece : sent()) terminal.feed(piece);
    return terminal;
  }

  FakeHost host;  // its parts, but for the terminal's writes
  ScriptedWrites writes{asTerminal(host).terminal};
  Host seam{host.files, writes, host.signals, host.clock, host.environment};
  StreamWait wait;
  ScreenModel screen;
  AnsiTerminal view{seam, wait};
  ScreenDrawing drawing{seam, view, screen};
  TerminalEmulator terminal{25, 80, true};
  std::size_t seen = 0;  // writes fed to the terminal
};

// The program waits (for a slow input, say) right after a change that came
// too soon after the last drawing: the drawing thread draws it once the screen
// has gone a whole interval without changing.
TEST(ScreenDrawing, AChangeLeftForLaterIsDrawnWhenTheProgramGoesQuiet) {
  Drawn drawn;
  ASSERT_TRUE(drawn.drawing.start());
  drawn.write("b");
  drawn.after(0);
  EXPECT_EQ(drawn.shown().text(1), "a");
  drawn.after(DrawPace::kIntervalMicros - 1);
  EXPECT_EQ(drawn.shown().text(1), "a") << "drawn before the screen was quiet long enough";
  drawn.after(1);
  EXPECT_EQ(drawn.shown().text(1), "ab");
}

TEST(ScreenDrawing, NothingIsDrawnByTheThreadOnceItIsStopped) {
  Drawn drawn;
  ASSERT_TRUE(drawn.drawing.start());
  drawn.write("b");
  drawn.drawing.stop();
  drawn.after(DrawPace::kIntervalMicros);
  EXPECT_EQ(drawn.shown().text(1), "a");
  drawn.drawing.flush();
  EXPECT_EQ(drawn.shown().text(1), "ab");
}

// A stop asked for (SIGTSTP): the terminal is left as before the run (cursor
// shown below the text, line wrap on, the modes put back), then the process
// stops; on going on, or after a stop nobody could catch (SIGCONT alone), the
// key mode is set again and the whole screen drawn anew on a cleared terminal.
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
    drawn.after(DrawPace::kIntervalMicros);
    EXPECT_EQ(drawn.host.signals.processStops(), stopWanted ? 1 : 0);
    EXPECT_EQ(drawn.host.terminal.keyModeLeaves(), stopWanted ? 1 : 0);
    EXPECT_EQ(drawn.host.terminal.keyModeResumes(), 1);
    EXPECT_FALSE(drawn.host.terminal.modesAsBefore()) << "the key mode is not set again";
    std::vector<std::string> sent = drawn.sent();
    ASSERT_EQ(sent.size(), stopWanted ? 2u : 1u);
    if (stopWanted) {
      drawn.terminal.feed(sent.front());
      EXPECT_TRUE(drawn.terminal.cursorShown);
      EXPECT_TRUE(drawn.terminal.wrap);
      EXPECT_EQ(drawn.terminal.row, 2);
      EXPECT_EQ(drawn.terminal.column, 1);
    }
    drawn.terminal.feed(sent.back());
    EXPECT_EQ(drawn.terminal.clears, 2) << "the screen is not drawn anew";
    EXPECT_EQ(drawn.terminal.text(1), "a");
    EXPECT_FALSE(drawn.terminal.cursorShown);
    drawn.drawing.stop();
  }
}

TEST(ScreenDrawing, AHostThatRefusesTheThreadIsReported) {
  Drawn drawn;
  drawn.host.clock.threadStart.status = HostStatus::NoResources;
  EXPECT_FALSE(drawn.drawing.start());
  drawn.write("b");
  drawn.drawing.flush();
  EXPECT_EQ(drawn.shown().text(1), "ab");
}

TEST(ScreenDrawing, ABellRingsOnceWithTheDrawingOfItsChange) {
  Drawn drawn;
  drawn.write("\a\a");
  drawn.host.clock.advance(DrawPace::kIntervalMicros);
  drawn.write("c");
  EXPECT_EQ(drawn.shown().text(1), "ac");
  EXPECT_EQ(drawn.shown().bells, 1);
  drawn.host.clock.advance(DrawPace::kIntervalMicros);
  drawn.write("d");
  EXPECT_EQ(drawn.shown().text(1), "acd");
  EXPECT_EQ(drawn.shown().bells, 1);
}

TEST(ScreenDrawing, WhatAChangeDidBeforeItThrewIsDrawn) {
  Drawn drawn;
  ASSERT_FALSE(drawn.shown().cursorShown);
  drawn.host.clock.advance(DrawPace::kIntervalMicros);
  EXPECT_EQ(
      raisedError([&] { drawn.drawing.change([&] { drawn.screen.locate(26, 1, 1, {}, {}); }); }),
      5);
  EXPECT_TRUE(drawn.shown().cursorShown);
}

}  // namespace
}  // namespace kelpod3
