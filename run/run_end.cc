#include "run/run_end.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "run/write_failure.h"

namespace kelpod3 {

namespace {

constexpr int kPromptPauseMillis = 100;
// After a signal, how long the closing waits in all for streams that do not
// take their bytes (a pipe nobody reads, a stalled FIFO) before it gives
// them up.
constexpr std::int64_t kClosingWaitMicros = 500 * 1000;

// The report on standard output: a line end, the message, where it happened,
// and a line end.
void writeFatalReport(Console& console, std::uint16_t number, CodePlace place) {
  char address[10];
  std::snprintf(address, sizeof address, "%04X:%04X", place.module, place.offset);
  std::string line(messageText(number));
  line += " in line 0 of module KELPOD3  at address ";
  line += address;
  console.lineEnd();
  console.writeBytes(line);
  console.lineEnd();
}

// On a drawn screen the message may be cut by a narrow terminal or scroll
// away: it is a note as well.
void writeInternalFailure(Runtime& runtime, const char* what) {
  const std::string message = std::string("KELPOD3 cannot go on: ") + what;
  Console& console = runtime.console;
  console.lineEnd();
  console.writeBytes(message);
  console.lineEnd();
  if (!console.redirected()) runtime.notes.add(message);
}

// Closes every channel with its buffered output. A channel that fails is
// released, its error reported at the place of the end, and the others are
// still closed.
int closeEverything(Runtime& runtime, int status) {
  for (;;) {
    try {
      runtime.channels.closeAll();
      return status;
    } catch (const RunError& error) {
      writeFatalReport(runtime.console, error.number, runtime.trap.statementPlace());
      if (status == 0) status = error.number;
    }
  }
}

void closingPrompt(Runtime& runtime) {
  Console& console = runtime.console;
  console.lineEnd();
  console.writeBytes("Hit any key to return to system");
  console.showCursor();
  runtime.host.clock.sleepMillis(kPromptPauseMillis);
  runtime.keyboard.discardKeys();
  runtime.keyboard.waitForKey();
  console.lineEnd();
}

// The threads beside the program: a host that cannot start one ends the run
// as an internal failure.
void startThreads(Runtime& runtime) {
  if (!runtime.console.startDrawing()) {
    throw std::runtime_error("the host refused a thread for drawing the screen.");
  }
  if (!runtime.keyboard.start()) {
    throw std::runtime_error("the host refused a thread for reading keys.");
  }
}

// The note on console text that standard output did not take.
void noteOutputLoss(Runtime& runtime) {
  const RedirectedOutput::Loss& loss = runtime.console.outputLoss();
  if (loss.bytes == 0) return;
  const std::string bytes = std::to_string(loss.bytes);
  if (loss.status == HostStatus::Stalled) {
    runtime.notes.add("standard output took nothing more before the end; " + bytes +
                      " bytes of console text were given up");
  } else {
    runtime.notes.add(std::string("writing standard output failed (") +
                      writeFailureWords(loss.status) + "); " + bytes +
                      " bytes of console text were lost");
  }
}

// The one place where the end of a run is decided: from what the program
// ended with. A wait of a stream that a signal cut short comes as the error
// the files layer raised for it (ErrorTrap::route passes it on): the end by
// that signal, or error 57 when no signal is pending after all.
RunEnd endOf(Runtime& runtime, const std::function<void()>& program) {
  try {
    startThreads(runtime);
    program();
    return {};
  } catch (const FatalEnd& fatal) {
    return {EndKind::Fatal, fatal.number, fatal.place, 0, {}};
  } catch (const BreakEnd& broken) {
    return {EndKind::Break, 0, {}, broken.signal, {}};
  } catch (const RunError& cut) {
    if (const int signal = runtime.host.signals.take()) return {EndKind::Break, 0, {}, signal, {}};
    return {EndKind::Fatal, cut.number, runtime.trap.statementPlace(), 0, {}};
  } catch (const std::bad_alloc&) {
    return {EndKind::InternalFailure, 0, {}, 0, "the host refused memory."};
  } catch (const std::exception& failure) {
    return {EndKind::InternalFailure, 0, {}, 0, failure.what()};
  }
}

// Ctrl+P while standard error was the terminal of the screen.
void noteRefusedEcho(Runtime& runtime) {
  if (!runtime.console.printerEchoRefused()) return;
  runtime.notes.add("Ctrl+P echoed nothing: standard error is the terminal of the screen");
  runtime.notes.add("to echo the screen to a file, give standard error a file: 2>echo.txt");
}

}  // namespace

int signalStatus(int signal) {
  return 128 + signal;
}

int runToEnd(Runtime& runtime, const std::function<void()>& program,
             const std::function<void(const RunEnd&)>& noteEnd) {
  const RunEnd end = endOf(runtime, program);
  if (noteEnd && end.kind != EndKind::Normal) noteEnd(end);
  int status = 0;
  int endSignal = 0;
  bool promptWanted = false;
  switch (end.kind) {
    case EndKind::Normal:
      break;
    case EndKind::Fatal:
      writeFatalReport(runtime.console, end.number, end.place);
      status = end.number;
      promptWanted = true;
      break;
    case EndKind::Break:
      runtime.keyboard.discardKeys();
      runtime.console.writeBytes("*Break*");
      endSignal = end.signal;
      status = signalStatus(end.signal);
      // After any signal but the break key nobody is there to answer a prompt.
      promptWanted = end.signal == SIGINT;
      break;
    case EndKind::InternalFailure:
      writeInternalFailure(runtime, end.failure.c_str());
      status = kInternalFailureStatus;
      break;
  }

  runtime.trap.beginTermination();
  runtime.streamWait.beginClosing(kClosingWaitMicros, endSignal != 0,
                                  runtime.host.clock.monotonicMicros());
  if (status != 0 && !runtime.scanBegun()) runtime.channels.keepOldContentsOfUnwrittenFiles();
  int closeStatus = closeEverything(runtime, 0);
  if (status == 0) status = closeStatus;
  if (status == 0 && !runtime.channels.hostShortfalls().empty()) status = kShortOfTheHostStatus;
  if ((promptWanted || closeStatus != 0) && KeyboardWatch::interactive(runtime.host)) {
    closingPrompt(runtime);
  }
  runtime.console.restore();
  runtime.keyboard.stop();
  noteOutputLoss(runtime);
  noteRefusedEcho(runtime);
  runtime.notes.writeTo(runtime.host, runtime.streamWait);
  // A signal that came during the closing, and that no prompt took, ends the
  // process as well; the first signal's status stands.
  if (endSignal == 0 && (endSignal = runtime.host.signals.take()) != 0) {
    status = signalStatus(endSignal);
  }
  if (endSignal != 0) runtime.host.signals.endBy(endSignal);
  return status;
}

}  // namespace kelpod3
