// Every end of a run: runs the program and carries out the end it comes to
// (normal end, fatal report, break or terminating signal, internal failure):
// writes the end's report, closes every channel and reports those that
// fail, shows the closing prompt, restores the console, writes the notes on
// standard error and gives the exit status or ends the process by a signal,
// each as decideEnd (run/end_outcome.h) decides from what happened.
#pragma once

#include <functional>

#include "run/end_outcome.h"
#include "run/runtime.h"

namespace kelpod3 {

// Runs `program` under the keyboard watch and ends the run; returns the exit
// status that decideEnd gives. Once the program has ended, and before
// anything is closed, `noteEnd` may add to the notes what the program knows
// of an end that is not the normal one. An end by a signal ends the process
// by it (Signals::endBy) when everything is put back; the status is returned
// only where the host does not end there.
int runToEnd(Runtime& runtime, const std::function<void()>& program,
             const std::function<void(const RunEnd&)>& noteEnd = {});

}  // namespace kelpod3
