// The one error trap of the run: `route` decides where an error goes.
// Unarmed: every error ends the run with the fatal report. Armed: a numbered
// error goes to the handler, which finishes with `resumeAt` (or ends the run).
// Handling: every error, and the normal end, are fatal.
#pragma once

#include <cstdint>
#include <functional>
#include <source_location>

#include "errors/run_error.h"

namespace kelpod3 {

// A place where the program resumes after handling an error, and where the
// program met an error. The program defines its own places and origins; the
// trap only hands them back and on.
using Place = int;
using Origin = int;

// An error on its way to the trap: a raised one (`kRaised`), or one that a
// statement returned as a value, with that statement's origin.
constexpr Origin kRaised = 0;
struct TrappedError {
  RunError error;
  Origin origin = kRaised;
};

// The address of a failing statement as the fatal report shows it: a 16-bit
// hash of the source file's name and the statement's line.
struct CodePlace {
  std::uint16_t module = 0;
  std::uint16_t offset = 0;
  static CodePlace of(const std::source_location& where);
};

// Thrown when the run must end with the fatal report of `number`.
struct FatalEnd {
  std::uint16_t number;
  CodePlace place;
};

class ErrorTrap {
 public:
  using Handler = std::function<Place(const TrappedError&)>;

  void armTrap(Handler handler) { handler_ = std::move(handler); }
  bool armed() const { return static_cast<bool>(handler_); }
  bool handling() const { return handling_; }
  std::int16_t errorNumber() const { return static_cast<std::int16_t>(currentError_); }

  // Armed and not handling, for a number up to 255: the handler runs and the
  // place it resumes at is returned. Otherwise FatalEnd is thrown, and so it
  // is for an error that the handler raises (its own number).
  Place route(const TrappedError& trapped);

  // Ends the handling and returns `place`; error 20 when nothing is handled.
  Place resumeAt(Place place);

  // For a handler that does not take the error it is handling: ends the run
  // with the fatal report of that error at the statement that raised it, as
  // if no trap had been armed.
  [[noreturn]] void endWithHandledError();

  // The normal end: error 19 while an error is still being handled. Its
  // place is the address of a failure while the channels are closed.
  void endRun(const std::source_location& where = std::source_location::current());

  // From here on nothing is trapped: the run is ending.
  void beginTermination() { handling_ = true; }

  // The statement that is running, for the address in a report.
  void noteStatement(const std::source_location& where) { statement_ = where; }
  CodePlace statementPlace() const { return CodePlace::of(statement_); }

 private:
  [[noreturn]] void endFatally(std::uint16_t number, CodePlace place);

  Handler handler_;
  bool handling_ = false;
  std::uint16_t currentError_ = 0;
  CodePlace handledPlace_;  // where the error being handled was raised
  std::source_location statement_;
};

}  // namespace kelpod3
