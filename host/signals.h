// Signals: the break and termination signals (SIGINT, SIGTERM, SIGHUP),
// recorded when they arrive and taken by the program in its own time, and
// the end of the process by one of them.
//
// Threads: pending may be called from any thread (a stream wait of the
// drawing thread asks it); watch, take and endBy from the program's thread.
// What watch sets up are the process's signal dispositions, which outlive the
// call by their nature: from then on the watched signals are recorded.
#pragma once

namespace kelpod3 {

class Signals {
 public:
  virtual ~Signals() = default;

  // The run begins: SIGINT, SIGTERM and SIGHUP are caught and recorded from
  // now on, and a watched signal ends a key wait. Called once per run.
  virtual void watch() = 0;
  // The oldest recorded signal, forgotten now; 0 when none is pending.
  virtual int take() = 0;
  // Whether a watched signal is recorded and not taken yet.
  virtual bool pending() = 0;
  // Ends the process by `signal` with that signal's default action, as if it
  // had never been caught, so that the parent sees a child killed by it. The
  // real host does not return; a test's host records the signal and returns.
  virtual void endBy(int signal) = 0;
};

}  // namespace kelpod3
