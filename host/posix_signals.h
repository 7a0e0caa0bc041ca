// PosixSignals: the Signals of a Linux process. The handler records a
// watched signal in a process-wide set and writes a byte to the wake-up
// pipe, which ends a poll of a key or stream wait. watch also ignores
// SIGPIPE, so that writing to a pipe nobody reads any more fails as a write
// instead of killing the run with its output unwritten, and SIGXFSZ, so that
// a file at the size limit is a full disk for it; and it installs the guard
// against a stack that runs out (host/posix_stack_guard.h), so that nothing
// is installed before a run needs it.
#pragma once

#include <csignal>

#include "host/posix_wake_pipe.h"
#include "host/signals.h"

namespace kelpod3 {

// The signals that end a run, in the order take hands them out.
inline constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP};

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

 private:
  PosixWakePipe& wakePipe_;
};

}  // namespace kelpod3
