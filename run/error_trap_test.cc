/*
 * Checks the error trap as a small state machine and then its finer promises. The table test
 * brings a fresh trap into a state, applies one event and compares the outcome with its row. The
 * later tests arm handlers that look at the trap from inside, raise errors themselves or move the
 * noted statement, and catch what route throws to see which number and place it carries. The last
 * test checks the texts that belong to error numbers.
 */
#include "run/error_trap.h"

#include <gtest/gtest.h>

#include <optional>

namespace kelpod3 {
namespace {

constexpr Place kResumed = 7;

enum class State { Unarmed, Armed, Handling };
enum class Event { Error5, Error300, ArmAgain };

// What an event did: the place the handler resumed at, or the fatal end.
struct Outcome {
  // Both optionals stay empty when the event routes no error, as ArmAgain does.
  std::optional<Place> resumedAt;
  std::optional<int> fatalNumber;
  State after;
};

State stateOf(const ErrorTrap& trap) {
  if (trap.handling()) return State::Handling;
  return trap.armed() ? State::Armed : State::Unarmed;
}

// A handler that records the number it was handed and resumes.
ErrorTrap::Handler resumingHandler(std::optional<int>& handled) {
  // Captures by reference, so the caller's optional must outlive every call of the handler.
  return [&handled](const RunError& error) {
    handled = error.number;
    return TrapDecision::resumeAt(kResumed);
  };
}

// Brings a trap into `state`. A handler left by an exception that is no
// numbered error (a break, say) leaves the trap handling.
void enter(ErrorTrap& trap, State state, std::optional<int>& handled) {
  if (state == State::Unarmed) return;
  if (state == State::Handling) {
    // An int is not a RunError, so the catch in route misses it and handling_ is never cleared.
    trap.armTrap([](const RunError&) -> TrapDecision { throw 0; });
    try {
      trap.route({53});
    } catch (int) {
    }
  }
  // Arming does not touch handling_, so this also replaces the throwing handler in the Handling
  // state without leaving that state.
  trap.armTrap(resumingHandler(handled));
}

Outcome apply(ErrorTrap& trap, Event event) {
  Outcome outcome;
  try {
    switch (event) {
      case Event::Error5:
        outcome.resumedAt = trap.route({5});
        break;
      case Event::Error300:
        outcome.resumedAt = trap.route({300});
        break;
      case Event::ArmAgain:
        // Place 99 differs from kResumed, so a resume through this handler could not pass for one
        // through the first.
        trap.armTrap([](const RunError&) { return TrapDecision::resumeAt(99); });
        break;
    }
  } catch (const FatalEnd& end) {
    // Only the fatal end is expected here; another exception escapes and fails the test.
    outcome.fatalNumber = end.number;
  }
  outcome.after = stateOf(trap);
  return outcome;
}

struct Row {
  State before;
  Event event;
  std::optional<int> handled;  // the number the handler saw
  std::optional<int> fatal;
  std::optional<Place> resumed;
  State after;
};

TEST(ErrorTrapTest, StateByEvent) {
  // A fatal end clears handling_ but keeps the handler, which is why Error5 in Handling ends in
  // Armed. Error300 is over the limit of 255, so even an armed trap never shows it to the handler.
  const Row rows[] = {
      {State::Unarmed, Event::Error5, {}, 5, {}, State::Unarmed},
      {State::Unarmed, Event::Error300, {}, 300, {}, State::Unarmed},
      {State::Unarmed, Event::ArmAgain, {}, {}, {}, State::Armed},
      {State::Armed, Event::Error5, 5, {}, kResumed, State::Armed},
      {State::Armed, Event::Error300, {}, 300, {}, State::Armed},
      {State::Armed, Event::ArmAgain, {}, {}, {}, State::Armed},
      {State::Handling, Event::Error5, {}, 5, {}, State::Armed},
      {State::Handling, Event::ArmAgain, {}, {}, {}, State::Handling},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "state " << int(row.before) << " event " << int(row.event));
    ErrorTrap trap;
    std::optional<int> handled;
    enter(trap, row.before, handled);
    // A row proves nothing from the wrong starting state, so the test stops here.
    ASSERT_EQ(stateOf(trap), row.before);
    Outcome outcome = apply(trap, row.event);
    EXPECT_EQ(handled, row.handled);
    EXPECT_EQ(outcome.fatalNumber, row.fatal);
    EXPECT_EQ(outcome.resumedAt, row.resumed);
    EXPECT_EQ(outcome.after, row.after);
  }
}

TEST(ErrorTrapTest, ErrorNumberLastsForTheHandlingOnly) {
  ErrorTrap trap;
  EXPECT_EQ(trap.errorNumber(), 0);
  std::uint16_t seen = 0;
  trap.armTrap([&](const RunError&) {
    // Read inside the handler, the one time at which the number is not 0.
    seen = trap.errorNumber();
    return TrapDecision::resumeAt(kResumed);
  });
  EXPECT_EQ(trap.route({76}), kResumed);
  EXPECT_EQ(seen, 76);
  EXPECT_EQ(trap.errorNumber(), 0);
}

TEST(ErrorTrapTest, TheHandlerGetsTheErrorWithItsOrigin) {
  ErrorTrap trap;
  std::optional<RunError> seen;
  trap.armTrap([&](const RunError& error) {
    seen = error;
    return TrapDecision::resumeAt(kResumed);
  });
  // The second pass also shows that a resume leaves the trap ready for the next error.
  for (const ErrorOrigin origin : {ErrorOrigin::Statement, ErrorOrigin::TrialOpen}) {
    EXPECT_EQ(trap.route({75, origin}), kResumed);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->number, 75);
    EXPECT_EQ(seen->origin, origin);
  }
}

TEST(ErrorTrapTest, AnErrorInsideTheHandlerIsReportedInsteadOfTheHandledOne) {
  ErrorTrap trap;
  // Error 61 is raised while 53 is being handled; route catches it and routes it again, and as the
  // trap is handling, FatalEnd carries 61.
  trap.armTrap([](const RunError&) -> TrapDecision { raiseError(Error::DiskFull); });
  try {
    trap.route({53});
    FAIL() << "the run should end";
  } catch (const FatalEnd& end) {
    EXPECT_EQ(end.number, 61);
  }
}

TEST(ErrorTrapTest, TheReportNamesTheStatementThatFailed) {
  ErrorTrap trap;
  // The two places must stay on separate lines, because the offset is the line number and the test
  // tells them apart by it.
  auto first = SourcePlace::current();
  auto second = SourcePlace::current();
  trap.noteStatement(first);
  CodePlace atFirst = trap.statementPlace();
  trap.noteStatement(second);
  CodePlace atSecond = trap.statementPlace();
  EXPECT_EQ(atFirst.module, atSecond.module);
  EXPECT_NE(atFirst.offset, atSecond.offset);
  EXPECT_EQ(atFirst.offset, first.line());
  try {
    trap.route({5});
    FAIL() << "the run should end";
  } catch (const FatalEnd& end) {
    // The trap is unarmed, so the report takes the statement noted last.
    EXPECT_EQ(end.place.offset, atSecond.offset);
  }
}

TEST(ErrorTrapTest, AHandlerThatEndsTheRunReportsTheErrorWhereItWasRaised) {
  ErrorTrap trap;
  auto failing = SourcePlace::current();
  auto handler = SourcePlace::current();
  trap.armTrap([&](const RunError&) {
    // Moves the noted statement on, as a handler with statements of its own would; the report must
    // still name the failing one.
    trap.noteStatement(handler);
    return TrapDecision::endRun();
  });
  trap.noteStatement(failing);
  try {
    trap.route({62});
    FAIL() << "the run should end";
  } catch (const FatalEnd& end) {
    EXPECT_EQ(end.number, 62);
    EXPECT_EQ(end.place.offset, failing.line());
  }
  // Ending the run by decision clears the handling state too.
  EXPECT_FALSE(trap.handling());
}

TEST(ErrorTrapTest, AWaitThatASignalCutShortPassesThroughArmedOrNot) {
  for (const bool armed : {false, true}) {
    SCOPED_TRACE(armed);
    ErrorTrap trap;
    bool handled = false;
    if (armed) {
      trap.armTrap([&](const RunError&) {
        handled = true;
        return TrapDecision::resumeAt(kResumed);
      });
    }
    try {
      // Number 57 is within the handler's range, so only the origin, tested first in route, keeps
      // it from the handler.
      trap.route({57, ErrorOrigin::InterruptedWait});
      FAIL() << "the error should pass on";
    } catch (const RunError& passed) {
      EXPECT_EQ(passed.origin, ErrorOrigin::InterruptedWait);
    }
    EXPECT_FALSE(handled);
    EXPECT_FALSE(trap.handling());
  }
}

// Numbers without a text of their own share one fallback, also past 255.
TEST(MessageTextTest, RowsAndUnprintable) {
  EXPECT_EQ(messageText(53), "File not found");
  EXPECT_EQ(messageText(76), "Path not found");
  EXPECT_EQ(messageText(19), "No RESUME");
  EXPECT_EQ(messageText(1), "Unprintable error");
  EXPECT_EQ(messageText(255), "Unprintable error");
  EXPECT_EQ(messageText(256), "Unprintable error");
}

}  // namespace
}  // namespace kelpod3
