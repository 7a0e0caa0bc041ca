// The command line: no arguments runs the conversion; "--help" or "--version"
// alone asks for the usage or the version; anything else is a usage error.
// Nothing here touches a file.
#pragma once

#include <span>
#include <string>

namespace kelpod3 {

// The exit status of a usage error; no run-time error has this number.
constexpr int kUsageErrorStatus = 2;

struct CommandLine {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  // What goes out: the usage or the version for standard output, the one-line
  // usage error for standard error; empty for Run.
  std::string text;
};

// `arguments` without the program's name.
CommandLine readCommandLine(std::span<const char* const> arguments);

}  // namespace kelpod3
