/*
 * Turns the program's arguments into one action and the text that goes with it; writing that text
 * is left to the caller. The reading goes from left to right and carries two things along: the
 * answer chosen so far and whether "--" has been seen. The first argument that fits neither state
 * ends it with a usage error. The help and the usage error both build on the same usage line.
 */
#include "conversion/command_line.h"

#include <string_view>

#include "run/notes.h"
#include "run/write_failure.h"

namespace kelpod3 {

namespace {

constexpr std::string_view kUsageLine = "usage: kelpod3 [-h | --help | -V | --version] [--]";

// Statuses 1 and 2 are written out here by hand, so a change to kAnswerNotWrittenStatus or
// kUsageErrorStatus must be made in this text too.
std::string helpText() {
  return std::string(kUsageLine) +
         "\n"
         "\n"
         "Converts the listing of BBS file areas named in KELPOD3.CFG into an area\n"
         "file, a request file and KELPOD3.LOG, showing its progress on an 80 by 25\n"
         "text screen. With no arguments it runs; it asks nothing.\n"
         "\n"
         "Options:\n"
         "  -h, --help     show this text\n"
         "  -V, --version  show the name and the version\n"
         "  --             end the options\n"
         "\n"
         "Files:\n"
         "  KELPOD3.CFG   in the current directory: the paths of the area listing,\n"
         "                the area file and the request file\n"
         "  KELPOD3.LOG   in the current directory: a line for each area whose file\n"
         "                list is missing, too short or cannot be opened (excluded\n"
         "                areas are not logged)\n"
         "\n"
         "Environment:\n"
         "  KELPOD3_DRIVE_C  host directory that is drive C: (default /); the working\n"
         "                   directory must lie inside it\n"
         "  KELPOD3_DRIVE_A to KELPOD3_DRIVE_Z (or _a to _z)\n"
         "                   host directory that is that drive; no other drive exists\n"
         "  LC_ALL, LC_CTYPE, LANG\n"
         "                   a UTF-8 locale draws the screen's glyphs in UTF-8\n"
         "  TERM             dumb: the screen as lines of text, without cursor moves\n"
         "\n"
         "Exit status:\n"
         "  0         normal end\n"
         "  1         this text or the version could not be written\n"
         "  2         usage error\n"
         "  3         the working directory was removed or lies outside drive C:\n"
         "  4         normal end, but limits of the host kept file lists from being\n"
         "            opened (see the notes on standard error)\n"
         "  5 to 76   the number of the error in the fatal report\n"
         "  130       Ctrl+C; 143 SIGTERM; 129 SIGHUP (the program ends by the signal)\n"
         "  128+n     another signal n that ends a process (SIGQUIT, SIGUSR1, SIGXCPU...)\n"
         "  255       internal failure\n"
         "\n"
         "See kelpod3(1).\n";
}

// Escaping the control bytes keeps the message on one line: a line feed in the argument shows as
// \x0a.
CommandLine usageError(std::string_view argument) {
  return {CommandLine::Action::UsageError, "kelpod3: unexpected argument \"" +
                                               escapeControlBytes(argument) + "\"; " +
                                               std::string(kUsageLine) + "\n"};
}

}  // namespace

CommandLine readCommandLine(std::span<const char* const> arguments) {
  CommandLine line;
  bool optionsEnded = false;
  for (const std::string_view argument : arguments) {
    const bool help = argument == "-h" || argument == "--help";
    const bool version = argument == "-V" || argument == "--version";
    // This branch does not look at the action, so "--" is taken after "-h" as well as alone. A
    // second "--" finds optionsEnded set and falls through to the usage error.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && line.action == CommandLine::Action::Run && (help || version)) {
      // Once the action is no longer Run, a further option fails the condition above: "--help
      // --version" is a usage error naming "--version", and so is a repeated "-h".
      line = help ? CommandLine{CommandLine::Action::Help, helpText()}
                  : CommandLine{CommandLine::Action::Version, "kelpod3 " KELPOD3_VERSION "\n"};
    } else {
      // Returning here drops a help or version answer already chosen, and later arguments are not
      // looked at.
      return usageError(argument);
    }
  }
  // With no arguments, or "--" alone, the line is still as constructed: Run with an empty text.
  return line;
}

std::string answerNotWrittenLine(HostStatus status) {
  return std::string("kelpod3: writing standard output failed (") + writeFailureWords(status) +
         ")\n";
}

}  // namespace kelpod3
