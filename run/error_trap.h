// The one error trap of the run: `route` decides where an error goes.
// Unarmed: every error ends the run with the fatal report (FatalEnd). Armed:
// an error numbered up to 255 goes to the handler, which returns its
// decision: resume at a place, or end the run with that error's report at
// the statement that raised it. While the handler runs the trap is handling:
// an error the handler raises ends the run with the report of that error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "errors/run_error.h"
#include "run/source_place.h"

namespace kelpod3 {

// A place where the program resumes after handling an error. The program
// defines its own places; the trap only hands them back.
using Place = int;

// What a handler decided for the error it was handed.
struct TrapDecision {
  static TrapDecision resumeAt(Place place) { return {place}; }
  static TrapDecision endRun() { return {std::nullopt}; }
  std::optional<Place> resume;  // nothing: end the run with the error's report
};

// The address of a failing statement as the fatal report shows it: a 16-bit
// hash of the source file's name and the statement's line.
struct CodePlace {
  std::uint16_t module = 0;
  std::uint16_t offset = 0;
  static CodePlace of(const SourcePlace& where);
};

// Thrown by the trap alone, when the run must end with the fatal report of
// `number`; only runToEnd (run/run_end.h) catches it.
struct FatalEnd {
  std::uint16_t number;
  CodePlace place;
};

class ErrorTrap {
 public:
  using Handler = std::function<TrapDecision(const RunError&)>;

  void armTrap(Handler handler) { handler_ = std::move(handler); }
  bool armed() const { return static_cast<bool>(handler_); }
  bool handling() const { return handling_; }
  // The number of the error being handled; 0 when none is.
  std::uint16_t errorNumber() const { return handling_ ? handled_.number : 0; }

  // Hands `error` to the handler when the trap is armed and not handling and
  // the number is at most 255, and returns the place the handler resumes at.
  // Every other way ends the run: FatalEnd is thrown; but the error of a wait
  // that a signal cut short is thrown on as it is, for runToEnd to end the
  // run by that signal.
  Place route(const RunError& error);

  // From here on nothing is trapped: the run is ending.
  void beginTermination() { handling_ = true; }

  // The statement that is running, for the address in a report.
  void noteStatement(const SourcePlace& where) { statement_ = where; }
  CodePlace statementPlace() const { return CodePlace::of(statement_); }

 private:
  [[noreturn]] void endFatally(std::uint16_t number, CodePlace place);

  Handler handler_;
  bool handling_ = false;
  RunError handled_{0};
  CodePlace handledPlace_;  // where the error being handled was raised
  SourcePlace statement_;
};

}  // namespace kelpod3
