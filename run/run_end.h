// Every end of a run: runs the program and carries out the end it comes to
// (normal end, fatal report, break or terminating signal, internal failure),
// closes every channel, shows the closing prompt where a user can answer it,
// restores the console, writes the notes on standard error and gives the exit
// status; after a break or a terminating signal the process then ends by that
// signal.
#pragma once

#include <functional>
#include <string>

#include "run/runtime.h"

namespace kelpod3 {

// Exit statuses besides 0 and the error numbers 1 to 255.
constexpr int kInternalFailureStatus = 255;
// A normal end after limits of the host kept file lists from being opened
// (Channels::hostShortfalls): the outputs may lack areas that exist.
constexpr int kShortOfTheHostStatus = 4;
int signalStatus(int signal);

// How a run came to its end, as runToEnd decides it from what the program
// ended with: its return, FatalEnd (the trap's), BreakEnd (a statement
// check's), the error of a wait that a signal cut short, or any other
// exception (an internal failure).
enum class EndKind { Normal, Fatal, Break, InternalFailure };
struct RunEnd {
  EndKind kind = EndKind::Normal;
  std::uint16_t number = 0;  // Fatal: the reported error
  CodePlace place;           // Fatal: the address in the report
  int signal = 0;            // Break: the break key's SIGINT or another signal
  std::string failure;       // InternalFailure: what went wrong
};

// Runs `program` under the keyboard watch and ends the run; returns the exit
// status: 0 (4 when the host's limits kept file lists from being opened),
// the reported error's number, 128 + a signal, or 255. Once the
// end is decided, and before anything is closed, `noteEnd` may add to the
// notes what the program knows of it. A run ended by a signal ends the
// process by it (Host::endBySignal) when everything is put back; the status
// is returned only where the host does not end there.
int runToEnd(Runtime& runtime, const std::function<void()>& program,
             const std::function<void(const RunEnd&)>& noteEnd = {});

}  // namespace kelpod3
