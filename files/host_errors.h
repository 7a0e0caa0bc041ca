// The numbered errors that host conditions become on a channel: a refused
// read, write, cut-off or close, a failed open, a failed creation; and the
// end of the run when a pending signal cut a wait short.
#pragma once

#include "errors/run_error.h"
#include "host/host.h"

namespace kelpod3 {

// 70 for another process's lock, 75 for every other refusal.
Error refusalError(HostStatus status);

// A failed open: 76, 75 and 70 for the conditions every open tells apart,
// 68 for a device that is not there (a FIFO without a reader, a terminal
// without a controlling one, an I/O error at the open), `otherwise` for the
// rest.
Error openError(HostStatus status, Error otherwise);

// Whether a failed open says nothing about the file: the host had no free
// handle or no memory, met an I/O error, could not take the path, or failed
// in a way the program does not tell apart.
bool isHostLimit(HostStatus status);

// A failed creation of an output's file: 67 when there is no room or handle,
// 53 when the host reports it missing, else as an open (75 otherwise).
Error createError(HostStatus status);

// A wait cut short by a pending signal (Interrupted): abandons the statement
// with error 57 of origin InterruptedWait, which the run layer turns into the
// end by that signal (or, should no signal be pending after all, the report
// of the device's failure).
[[noreturn]] void raiseInterruptedWait();

// Abandons the statement at once when a signal is pending: the check of a
// loop over input bytes, made once a block.
inline void endIfSignalled(Host& host) {
  if (host.signals.pending()) raiseInterruptedWait();
}

}  // namespace kelpod3
