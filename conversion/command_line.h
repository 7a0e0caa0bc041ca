// The command line, as GNU tools read theirs: no arguments runs the
// conversion; "-h" or "--help" asks for the usage, "-V" or "--version" for
// the version; a "--" ends the options and may stand alone or after one of
// them. Any other argument, and every argument after "--", is a usage error.
// Nothing here touches a file.
#pragma once

#include <span>
#include <string>

#include "host/host.h"

namespace kelpod3 {

// The exit status of a usage error; no run-time error has this number.
constexpr int kUsageErrorStatus = 2;
// The exit status when the usage or the version could not be written.
constexpr int kAnswerNotWrittenStatus = 1;

struct CommandLine {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  // What goes out: the usage or the version for standard output, the one-line
  // usage error for standard error; empty for Run.
  std::string text;
};

// `arguments` without the program's name.
CommandLine readCommandLine(std::span<const char* const> arguments);

// The one line for standard error when writing the usage or the version to
// standard output failed with `status`.
std::string answerNotWrittenLine(HostStatus status);

}  // namespace kelpod3
