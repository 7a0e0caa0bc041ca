/*
 * Checks decideEnd with tables of rows, each an end of a run with the outcome it must lead to.
 * Small helpers build the end, and Happened adds closing errors and signals in a chain, so that a
 * row reads as a story. One test covers the prompt, the status and the end signal, with and
 * without a user to answer; the other covers what is settled before the closing.
 */
#include "run/end_outcome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <utility>
#include <vector>

namespace kelpod3 {
namespace {

RunEnd normal() {
  return {};
}
// The braces fill kind, number, place, signal and failure in that order, so a field added in the
// middle of RunEnd would shift these values.
RunEnd fatal(std::uint16_t number) {
  return {EndKind::Fatal, number, {}, 0, {}};
}
RunEnd brokenBy(int signal) {
  return {EndKind::Break, 0, {}, signal, {}};
}
RunEnd failure() {
  return {EndKind::InternalFailure, 0, {}, 0, "the host refused memory."};
}

// What happened, told in the order runToEnd finds it out.
struct Happened : EndFacts {
  explicit Happened(RunEnd how) { end = std::move(how); }
  // Returns the object itself, as the other setters do, so that calls chain within one table
  // entry.
  Happened& closeFailed(std::vector<std::uint16_t> errors) {
    closeErrors = std::move(errors);
    return *this;
  }
  Happened& shortOfTheHost() {
    hostShortfall = true;
    return *this;
  }
  Happened& inTheClosing(int signal) {
    closingSignal = signal;
    return *this;
  }
  Happened& atThePrompt(int signal) {
    promptSignal = signal;
    return *this;
  }
  Happened& afterTheNotes(int signal) {
    lateSignal = signal;
    return *this;
  }
};

// What happened at the end, on a terminal a user can answer, and what the
// prompt, the status and the signal the process ends by come to.
TEST(EndOutcomeTest, PromptStatusAndSignalFollowWhatHappened) {
  struct Row {
    const char* what;
    // A Happened is cut down to its base here, which loses nothing as it adds no fields.
    EndFacts facts;
    bool prompt;
    int status;
    int endSignal;
  };
  // A row with an end signal expects 128 plus its number: SIGHUP is 1 and gives 129, SIGINT is 2
  // and gives 130, SIGTERM is 15 and gives 143. SIGUSR1 has different numbers on different
  // platforms, so its row asks signalStatus.
  const Row rows[] = {
      {"normal end", Happened(normal()), false, 0, 0},
      {"a limit of the host", Happened(normal()).shortOfTheHost(), false, 4, 0},
      {"a close that fails at a normal end",
       Happened(normal()).closeFailed({61, 57}).shortOfTheHost(), true, 61, 0},
      {"fatal report", Happened(fatal(53)), true, 53, 0},
      {"fatal report and a close that fails", Happened(fatal(53)).closeFailed({61}), true, 53, 0},
      {"internal failure", Happened(failure()), false, 255, 0},
      {"internal failure and a close that fails", Happened(failure()).closeFailed({61}), true, 255,
       0},
      {"break key", Happened(brokenBy(SIGINT)).closeFailed({61}), true, 130, SIGINT},
      {"SIGTERM", Happened(brokenBy(SIGTERM)), false, 143, SIGTERM},
      {"SIGTERM and a stalled close", Happened(brokenBy(SIGTERM)).closeFailed({57}), false, 143,
       SIGTERM},
      {"SIGHUP and a full disk", Happened(brokenBy(SIGHUP)).closeFailed({61}), false, 129, SIGHUP},
      {"SIGUSR1 and a stalled close", Happened(brokenBy(SIGUSR1)).closeFailed({57}), false,
       signalStatus(SIGUSR1), SIGUSR1},
      {"SIGTERM, then SIGHUP in the closing", Happened(brokenBy(SIGTERM)).inTheClosing(SIGHUP),
       false, 143, SIGTERM},
      {"SIGTERM at the prompt of a fatal report", Happened(fatal(53)).atThePrompt(SIGTERM), true,
       143, SIGTERM},
      {"SIGHUP at the prompt of a break", Happened(brokenBy(SIGINT)).atThePrompt(SIGHUP), true, 129,
       SIGHUP},
      {"the break key at the prompt of a fatal report", Happened(fatal(53)).atThePrompt(SIGINT),
       true, 53, 0},
      {"SIGTERM in the closing of a fatal report",
       Happened(fatal(53)).closeFailed({57}).inTheClosing(SIGTERM), false, 143, SIGTERM},
      {"SIGQUIT in the closing of a break", Happened(brokenBy(SIGINT)).inTheClosing(SIGQUIT), false,
       signalStatus(SIGQUIT), SIGQUIT},
      {"the break key in the closing of a fatal report", Happened(fatal(53)).inTheClosing(SIGINT),
       true, 130, SIGINT},
      {"SIGHUP after a normal end's notes", Happened(normal()).afterTheNotes(SIGHUP), false, 129,
       SIGHUP},
      {"SIGTERM after a break's notes", Happened(brokenBy(SIGINT)).afterTheNotes(SIGTERM), true,
       130, SIGINT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EndFacts facts = row.facts;
    // Set here for every row, as the prompt column holds only for a terminal that a user can
    // answer.
    facts.interactive = true;
    const EndOutcome outcome = decideEnd(facts);
    EXPECT_EQ(outcome.prompt, row.prompt);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.endSignal, row.endSignal);
    // The same facts without a user lose the prompt but keep the status: a fatal 53 still ends
    // with 53.
    facts.interactive = false;
    EXPECT_FALSE(decideEnd(facts).prompt) << "nobody can answer";
    EXPECT_EQ(decideEnd(facts).status, row.status);
  }
}

// What is carried out before the closing: the program's notes, the note of a
// failure on a drawn screen, old contents kept, and the closing's limit.
TEST(EndOutcomeTest, WhatComesBeforeTheClosingFollowsTheEnd) {
  struct Row {
    RunEnd end;
    bool scanBegun;
    bool programNotes, failureNote, keepOldContents, closingLimited;
  };
  // Fatal 62 appears twice with scanBegun as the sole difference in its facts: before the scan old
  // contents are kept, after it has begun they are not.
  const Row rows[] = {
      {normal(), false, false, false, false, false},
      {fatal(62), false, true, false, true, false},
      {fatal(62), true, true, false, false, false},
      {brokenBy(SIGINT), false, true, false, true, true},
      {brokenBy(SIGTERM), true, true, false, false, true},
      {failure(), false, true, true, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(row.end.kind) << " " << row.scanBegun);
    Happened facts(row.end);
    facts.scanBegun = row.scanBegun;
    // With a drawn screen in every row, failureNote depends on the kind of end alone.
    facts.screenDrawn = true;
    const EndOutcome outcome = decideEnd(facts);
    EXPECT_EQ(outcome.programNotes, row.programNotes);
    EXPECT_EQ(outcome.failureNote, row.failureNote);
    EXPECT_EQ(outcome.keepOldContents, row.keepOldContents);
    EXPECT_EQ(outcome.closingLimited, row.closingLimited);
  }
  // screenDrawn keeps its default of false here, so the same failure has no note.
  EXPECT_FALSE(decideEnd(Happened(failure())).failureNote)
      << "a redirected message is not told twice";
}

}  // namespace
}  // namespace kelpod3
