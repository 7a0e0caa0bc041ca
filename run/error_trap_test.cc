#include "run/error_trap.h"

#include <gtest/gtest.h>

#include <optional>

namespace kelpod3 {
namespace {

constexpr Place kResumed = 7;

enum class State { Unarmed, Armed, Handling };
enum class Event { Error5, Error300, ResumeAt, EndRun, ArmAgain };

// What an event did: the place the handler resumed at, or the fatal end.
struct Outcome {
  std::optional<Place> resumedAt;
  std::optional<int> fatalNumber;
  State after;
};

State stateOf(const ErrorTrap& trap) {
  if (trap.handling()) return State::Handling;
  return trap.armed() ? State::Armed : State::Unarmed;
}

// Brings a trap into `state`; its handler records what it saw and resumes.
void enter(ErrorTrap& trap, State state, std::optional<int>& handled) {
  if (state == State::Unarmed) return;
  trap.armTrap([&trap, &handled](const TrappedError& trapped) {
    handled = trapped.error.number;
    return trap.resumeAt(kResumed);
  });
  if (state == State::Handling) {
    // A handler that leaves without resuming keeps the trap handling.
    trap.armTrap([](const TrappedError&) -> Place { throw 0; });
    try {
      trap.route({RunError{53}});
    } catch (int) {
    }
    trap.armTrap([&trap, &handled](const TrappedError& trapped) {
      handled = trapped.error.number;
      return trap.resumeAt(kResumed);
    });
  }
}

Outcome apply(ErrorTrap& trap, Event event) {
  Outcome outcome;
  try {
    switch (event) {
      case Event::Error5:
        outcome.resumedAt = trap.route({RunError{5}});
        break;
      case Event::Error300:
        outcome.resumedAt = trap.route({RunError{300}});
        break;
      case Event::ResumeAt:
        try {
          outcome.resumedAt = trap.resumeAt(kResumed);
        } catch (const RunError& error) {
          outcome.resumedAt = trap.route({error});
        }
        break;
      case Event::EndRun:
        try {
          trap.endRun();
        } catch (const RunError& error) {
          outcome.resumedAt = trap.route({error});
        }
        break;
      case Event::ArmAgain:
        trap.armTrap([](const TrappedError&) { return Place{99}; });
        break;
    }
  } catch (const FatalEnd& end) {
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
  const Row rows[] = {
      {State::Unarmed, Event::Error5, {}, 5, {}, State::Unarmed},
      {State::Unarmed, Event::Error300, {}, 300, {}, State::Unarmed},
      {State::Unarmed, Event::ResumeAt, {}, 20, {}, State::Unarmed},
      {State::Unarmed, Event::EndRun, {}, {}, {}, State::Unarmed},
      {State::Unarmed, Event::ArmAgain, {}, {}, {}, State::Armed},
      {State::Armed, Event::Error5, 5, {}, kResumed, State::Armed},
      {State::Armed, Event::Error300, {}, 300, {}, State::Armed},
      {State::Armed, Event::ResumeAt, 20, {}, kResumed, State::Armed},
      {State::Armed, Event::EndRun, {}, {}, {}, State::Armed},
      {State::Armed, Event::ArmAgain, {}, {}, {}, State::Armed},
      {State::Handling, Event::Error5, {}, 5, {}, State::Armed},
      {State::Handling, Event::ResumeAt, {}, {}, kResumed, State::Armed},
      {State::Handling, Event::EndRun, {}, 19, {}, State::Armed},
      {State::Handling, Event::ArmAgain, {}, {}, {}, State::Handling},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "state " << int(row.before) << " event " << int(row.event));
    ErrorTrap trap;
    std::optional<int> handled;
    enter(trap, row.before, handled);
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
  std::int16_t seen = 0;
  trap.armTrap([&](const TrappedError&) {
    seen = trap.errorNumber();
    return trap.resumeAt(kResumed);
  });
  EXPECT_EQ(trap.route({RunError{76}}), kResumed);
  EXPECT_EQ(seen, 76);
  EXPECT_EQ(trap.errorNumber(), 0);
}

TEST(ErrorTrapTest, TheHandlerGetsTheErrorWithItsOrigin) {
  constexpr Origin kReturnedByAStatement = 3;
  ErrorTrap trap;
  std::optional<TrappedError> seen;
  trap.armTrap([&](const TrappedError& trapped) {
    seen = trapped;
    return trap.resumeAt(kResumed);
  });
  for (const Origin origin : {kRaised, kReturnedByAStatement}) {
    EXPECT_EQ(trap.route({RunError{75}, origin}), kResumed);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->error.number, 75);
    EXPECT_EQ(seen->origin, origin);
  }
}

TEST(ErrorTrapTest, AnErrorInsideTheHandlerIsReportedInsteadOfTheHandledOne) {
  ErrorTrap trap;
  trap.armTrap([](const TrappedError&) -> Place { raiseError(Error::DiskFull); });
  try {
    trap.route({RunError{53}});
    FAIL() << "the run should end";
  } catch (const FatalEnd& end) {
    EXPECT_EQ(end.number, 61);
  }
}

TEST(ErrorTrapTest, TheReportNamesTheStatementThatFailed) {
  ErrorTrap trap;
  auto first = std::source_location::current();
  auto second = std::source_location::current();
  trap.noteStatement(first);
  CodePlace atFirst = trap.statementPlace();
  trap.noteStatement(second);
  CodePlace atSecond = trap.statementPlace();
  EXPECT_EQ(atFirst.module, atSecond.module);
  EXPECT_NE(atFirst.offset, atSecond.offset);
  EXPECT_EQ(atFirst.offset, first.line());
  try {
    trap.route({RunError{5}});
    FAIL() << "the run should end";
  } catch (const FatalEnd& end) {
    EXPECT_EQ(end.place.offset, atSecond.offset);
  }
}

TEST(ErrorTrapTest, AHandlerThatLeavesTheErrorReportsItWhereItWasRaised) {
  ErrorTrap trap;
  auto failing = std::source_location::current();
  auto handler = std::source_location::current();
  trap.armTrap([&](const TrappedError&) -> Place {
    trap.noteStatement(handler);
    trap.endWithHandledError();
  });
  trap.noteStatement(failing);
  try {
    trap.route({RunError{62}});
    FAIL() << "the run should end";
  } catch (const FatalEnd& end) {
    EXPECT_EQ(end.number, 62);
    EXPECT_EQ(end.place.offset, failing.line());
  }
  EXPECT_FALSE(trap.handling());
}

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
