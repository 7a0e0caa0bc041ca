// The guard of the POSIX host against a stack that runs out: a fault on the
// stack (its limit reached) ends the process with status 255, a message on
// standard error and the terminal's saved modes put back; any other fault
// keeps its default action. Installing it sets the process's SIGSEGV
// disposition and the calling thread's alternate signal stack, state of the
// operating system that outlives the call.
#pragma once

#include <termios.h>

namespace kelpod3 {

// Installs the guard for the calling thread's stack, whose top is taken to
// be the caller's frame.
void guardStackLimit();

// The modes the guard puts back on the terminal of standard input; nullptr:
// none. Async-signal-safe to read; the terminal sets it.
void setModesToRestoreOnFault(const termios* modes);

}  // namespace kelpod3
