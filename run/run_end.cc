#include "run/run_end.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace kelpod3 {

namespace {

constexpr int kPromptPauseMillis = 100;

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

void writeInternalFailure(Console& console, const char* what) {
  console.lineEnd();
  console.writeBytes(std::string("KELPOD3 cannot go on: ") + what);
  console.lineEnd();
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
  console.flush();
  runtime.host.sleepMillis(kPromptPauseMillis);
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

bool userCanAnswer(Host& host) {
  return host.isTerminal(StdStream::Input) && host.isTerminal(StdStream::Output);
}

}  // namespace

int signalStatus(int signal) {
  return 128 + signal;
}

int runToEnd(Runtime& runtime, const std::function<void()>& program) {
  int status = 0;
  int endSignal = 0;
  bool promptWanted = false;
  try {
    startThreads(runtime);
    program();
  } catch (const FatalEnd& end) {
    writeFatalReport(runtime.console, end.number, end.place);
    status = end.number;
    promptWanted = true;
  } catch (const BreakEnd& end) {
    runtime.keyboard.discardKeys();
    runtime.console.writeBytes("*Break*");
    endSignal = end.signal;
    status = signalStatus(end.signal);
    // After SIGTERM or SIGHUP nobody is there to answer a prompt.
    promptWanted = end.signal == SIGINT;
  } catch (const std::bad_alloc&) {
    writeInternalFailure(runtime.console, "the host refused memory.");
    status = kInternalFailureStatus;
  } catch (const std::exception& failure) {
    writeInternalFailure(runtime.console, failure.what());
    status = kInternalFailureStatus;
  }

  runtime.trap.beginTermination();
  if (status != 0 && !runtime.scanBegun()) runtime.channels.keepOldContentsOfUnwrittenFiles();
  int closeStatus = closeEverything(runtime, 0);
  if (status == 0) status = closeStatus;
  if ((promptWanted || closeStatus != 0) && userCanAnswer(runtime.host)) closingPrompt(runtime);
  runtime.console.restore();
  runtime.keyboard.stop();
  runtime.notes.writeTo(runtime.host);
  if (endSignal != 0) runtime.host.endBySignal(endSignal);
  return status;
}

}  // namespace kelpod3
