// kelpod3: converts a listing of file-area definitions into an area file, a
// request file and a log of broken areas. Its setting is KELPOD3.CFG in the
// current directory; the command line only asks for the usage or the version.
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "conversion/command_line.h"
#include "conversion/driver.h"
#include "files/drives.h"
#include "posix/posix_host.h"
#include "run/memory_reserve.h"
#include "run/notes.h"
#include "run/run_end.h"

namespace {

// The status of a start-up without a current directory on drive C: (the
// working directory was removed, or lies outside C:); no run-time error
// has this number.
constexpr int kNoCurrentDirectoryStatus = 3;

constexpr char kNoMemoryToStart[] = "KELPOD3 cannot start: not enough memory.\n";

// Outside the run no signal is watched, so a stream waits until it is ready.
void writeError(kelpod3::Host& host, std::string_view line) {
  kelpod3::StreamWait outsideTheRun;
  host.terminal.writeErrorOutput(line.data(), line.size(), outsideTheRun);
}

// The usage or the version on standard output; a write that fails is said
// on standard error and ends with its own status.
int writeAnswer(kelpod3::Host& host, const std::string& text) {
  kelpod3::StreamWait outsideTheRun;
  const auto written = host.terminal.writeOutput(text.data(), text.size(), outsideTheRun);
  if (written.ok() && written.value == text.size()) return 0;
  writeError(host, kelpod3::answerNotWrittenLine(written.status));
  return kelpod3::kAnswerNotWrittenStatus;
}

int convert(kelpod3::Host& host) {
  if (!kelpod3::takeMemoryReserve()) {
    writeError(host, std::string_view(kNoMemoryToStart, sizeof kNoMemoryToStart - 1));
    return kelpod3::kInternalFailureStatus;
  }
  try {
    kelpod3::Runtime runtime(host);
    kelpod3::Driver driver(runtime);
    return kelpod3::runToEnd(
        runtime, [&driver] { driver.run(); },
        [&driver](const kelpod3::RunEnd& end) { driver.noteEnd(end); });
  } catch (const kelpod3::NoCurrentDirectory& refusal) {
    writeError(host, "kelpod3: " + kelpod3::escapeControlBytes(refusal.what()) + "\n");
    return kNoCurrentDirectoryStatus;
  } catch (const std::bad_alloc&) {
    writeError(host, std::string_view(kNoMemoryToStart, sizeof kNoMemoryToStart - 1));
    return kelpod3::kInternalFailureStatus;
  }
}

// The usage, the version or a refused command line, on a host made for the
// answer.
int answer(const kelpod3::CommandLine& commandLine) {
  kelpod3::PosixHost host;
  if (commandLine.action == kelpod3::CommandLine::Action::UsageError) {
    writeError(host, commandLine.text);
    return kelpod3::kUsageErrorStatus;
  }
  return writeAnswer(host, commandLine.text);
}

// The conversion on the real host. Not inlined into main, so that main's own
// frame stays small: the host and the run are made in frames below the
// guard's.
[[gnu::noinline]] int convertOnTheRealHost() {
  kelpod3::PosixHost host;
  return convert(host);
}

}  // namespace

// The command line is read before anything else is made. For a conversion
// the guard against a stack that runs out comes next, before the host: from
// then on every frame of the run, the host's making and the first calls into
// the shared libraries (whose symbols the dynamic linker resolves on the
// calling stack) among them, lies below the guarded top. An answer installs
// no handler.
int main(int argc, char* argv[]) {
  const kelpod3::CommandLine commandLine = kelpod3::readCommandLine(
      std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 1 ? argc - 1 : 0));
  if (commandLine.action != kelpod3::CommandLine::Action::Run) return answer(commandLine);
  kelpod3::PosixHost::guardStack();
  return convertOnTheRealHost();
}
