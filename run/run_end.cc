#include "run/run_end.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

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

// The report of the end on the console: the fatal report, the break's mark
// (with the typed keys thrown away), or the message of an internal failure,
// which is a note as well where decideEnd says so.
void reportEnd(Runtime& runtime, const RunEnd& end, bool failureNote) {
  Console& console = runtime.console;
  switch (end.kind) {
    case EndKind::Normal:
      break;
    case EndKind::Fatal:
      writeFatalReport(console, end.number, end.place);
      break;
    case EndKind::Break:
      runtime.keyboard.discardKeys();
      console.writeBytes("*Break*");
      break;
    case EndKind::InternalFailure: {
      const std::string message = "KELPOD3 cannot go on: " + end.failure;
      console.lineEnd();
      console.writeBytes(message);
      console.lineEnd();
      if (failureNote) runtime.notes.add(message);
      break;
    }
  }
}

// Closes every channel with its buffered output. A channel that fails is
// released and the others are still closed; returns the error of each that
// failed, in order.
std::vector<std::uint16_t> closeEverything(Runtime& runtime) {
  std::vector<std::uint16_t> errors;
  for (;;) {
    try {
      runtime.channels.closeAll();
      return errors;
    } catch (const RunError& error) {
      errors.push_back(error.number);
    }
  }
}

// Each channel that could not be closed is reported at the place of the end.
void reportCloseErrors(Runtime& runtime, const std::vector<std::uint16_t>& errors) {
  for (std::uint16_t number : errors) {
    writeFatalReport(runtime.console, number, runtime.trap.statementPlace());
  }
}

// Waits for a key; returns the signal that ended the wait instead, or 0.
int closingPrompt(Runtime& runtime) {
  Console& console = runtime.console;
  console.lineEnd();
  console.writeBytes("Hit any key to return to system");
  console.showCursor();
  runtime.host.clock.sleepMillis(kPromptPauseMillis);
  runtime.keyboard.discardKeys();
  const int signal = runtime.keyboard.waitForKey();
  console.lineEnd();
  return signal;
}

// A signal taken during the closing: the streams that still wait are given
// up once the closing's limit has passed.
void noteClosingSignal(Runtime& runtime, int signal) {
  if (signal != 0) runtime.streamWait.signalTaken(runtime.host.clock.monotonicMicros());
}

// Takes a signal that came during the closing (0: none).
int takeClosingSignal(Runtime& runtime) {
  const int signal = runtime.host.signals.take();
  noteClosingSignal(runtime, signal);
  return signal;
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

// How the program ended, from what it ended with. A wait of a stream that a
// signal cut short comes as the error the files layer raised for it
// (ErrorTrap::route passes it on): the end by that signal, or error 57 when
// no signal is pending after all.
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

int runToEnd(Runtime& runtime, const std::function<void()>& program,
             const std::function<void(const RunEnd&)>& noteEnd) {
  EndFacts facts;
  facts.end = endOf(runtime, program);
  facts.scanBegun = runtime.scanBegun();
  facts.screenDrawn = !runtime.console.redirected();
  facts.interactive = KeyboardWatch::interactive(runtime.host);
  // decideEnd is asked again as the closing finds out more: each time for
  // the parts of the outcome that come next.
  EndOutcome outcome = decideEnd(facts);
  if (noteEnd && outcome.programNotes) noteEnd(facts.end);
  reportEnd(runtime, facts.end, outcome.failureNote);

  runtime.trap.beginTermination();
  runtime.streamWait.beginClosing(kClosingWaitMicros, outcome.closingLimited,
                                  runtime.host.clock.monotonicMicros());
  if (outcome.keepOldContents) runtime.channels.keepOldContentsOfUnwrittenFiles();
  facts.closeErrors = closeEverything(runtime);
  reportCloseErrors(runtime, facts.closeErrors);
  facts.hostShortfall = !runtime.channels.hostShortfalls().empty();
  facts.closingSignal = takeClosingSignal(runtime);

  outcome = decideEnd(facts);
  if (outcome.prompt) {
    facts.promptSignal = closingPrompt(runtime);
    noteClosingSignal(runtime, facts.promptSignal);
  }
  runtime.console.restore();
  runtime.keyboard.stop();
  noteOutputLoss(runtime);
  noteRefusedEcho(runtime);
  runtime.notes.writeTo(runtime.host, runtime.streamWait);
  facts.lateSignal = runtime.host.signals.take();

  outcome = decideEnd(facts);
  if (outcome.endSignal != 0) runtime.host.signals.endBy(outcome.endSignal);
  return outcome.status;
}

}  // namespace kelpod3
