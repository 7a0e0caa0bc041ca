// PosixSignals: the Signals of a Linux process. The handler records a
// watched signal in a process-wide set with the number of its arrival (a
// repeat of a pending signal merges with it) and writes a byte to the wake-up
// pipe, which ends a poll of a key or stream wait. The watched signals are
// those whose default action ends the process and that are no fault of the
// program's own execution (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP
// and SIGSYS keep their default action: returning from a handler would run
// the faulting instruction again), SIGPIPE and SIGXFSZ aside; a signal
// ignored when watch is called stays ignored. SIGTSTP and SIGCONT are
// blocked in every thread once watchStops is called, so that they stay
// pending for the follower: the kernel keeps at most one of them pending (a
// stop discards a pending continue and a continue a pending stop), which is
// the later one, and a pending stop is obeyed by unblocking it in the
// follower's thread, which the continue that takes it back discards
// atomically. watch also ignores
// SIGPIPE, so that writing to a pipe nobody reads any more fails as a write
// instead of killing the run with its output unwritten, and SIGXFSZ, so that
// a file at the size limit is a full disk for it.
// The handler also sets the flag that takeArrived reads.
#pragma once

#include <csignal>

#include "host/signals.h"
#include "posix/posix_wake_pipe.h"

namespace kelpod3 {

// The signals that end a run, followed by the real-time signals (SIGRTMIN to
// SIGRTMAX, which are no constants).
inline constexpr int kWatchedSignals[] = {SIGINT,  SIGTERM, SIGHUP,   SIGQUIT,   SIGUSR1,
                                          SIGUSR2, SIGALRM, SIGXCPU,  SIGVTALRM, SIGPROF,
                                          SIGIO,   SIGPWR,  SIGSTKFLT};

// Adds every watched signal to `set`.
void addWatchedSignals(sigset_t& set);
// Adds SIGTSTP and SIGCONT, which every thread beside the program's blocks.
void addStopSignals(sigset_t& set);

class PosixSignals : public Signals {
 public:
  explicit PosixSignals(PosixWakePipe& wakePipe) : wakePipe_(wakePipe) {}
  ~PosixSignals() override;
  PosixSignals(const PosixSignals&) = delete;
  PosixSignals& operator=(const PosixSignals&) = delete;

  void watch() override;
  int take() override;
  bool pending() override;
  // Falls back to _exit(128 + signal) should the signal not end the process.
  [[noreturn]] void endBy(int signal) override;
  void watchStops() override;
  StopEvent takeStop() override;
  void stopProcess() override;

 private:
  // The handler of every watched signal.
  static void recordSignal(int signal);

  PosixWakePipe& wakePipe_;
};

}  // namespace kelpod3
