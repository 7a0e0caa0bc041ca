#include "run/run_end.h"

#include <gtest/gtest.h>

#include <csignal>

#include "host/fake_host.h"
#include "testing/fatal_report.h"

namespace kelpod3 {
namespace {

class RunEndTest : public testing::Test {
 protected:
  RunEndTest() {
    host.addDirectory("/run");
    host.setCurrentDirectory("/run");
  }

  // Runs `program` to its end; the console is redirected unless the test
  // made both standard streams terminals.
  int end(const std::function<void(Runtime&)>& program) {
    Runtime runtime(host);
    return runToEnd(runtime, [&] { program(runtime); });
  }

  // Routes an error as the driver does.
  static void fail(Runtime& runtime, int number) {
    try {
      throw RunError{static_cast<std::uint16_t>(number)};
    } catch (const RunError& error) {
      runtime.trap.route(error);
    }
  }

  FakeHost host;
};

TEST_F(RunEndTest, NormalEndClosesEverythingWithStatusZero) {
  int status = end([](Runtime& runtime) {
    runtime.channels.openOutput(2, "OUT.TXT");
    runtime.printer.printLine(PrintTarget::channel(2), "kept");
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(host.contents("/run/OUT.TXT"), "kept\r\n");
  EXPECT_EQ(host.openHandleCount(), 0);
  EXPECT_EQ(host.output(), "");
}

TEST_F(RunEndTest, FatalReportIsItsOwnLineAndTheStatusIsTheNumber) {
  int status = end([](Runtime& runtime) {
    runtime.printer.printText(PrintTarget::console(), "before");
    runtime.statementCheck();
    fail(runtime, 53);
  });
  EXPECT_EQ(status, 53);
  const std::string output = host.output();
  ASSERT_TRUE(output.starts_with("before")) << output;
  EXPECT_TRUE(test_support::isFatalReport(output.substr(6), "File not found"));
}

TEST_F(RunEndTest, NumbersWithoutARowAreUnprintable) {
  EXPECT_EQ(end([](Runtime& runtime) { fail(runtime, 99); }), 99);
  EXPECT_EQ(host.output().substr(0, 21), "\r\nUnprintable error i");
}

TEST_F(RunEndTest, TheProgramNotesTheEndBeforeAnythingIsClosed) {
  struct Case {
    int signal;  // 0: the handler ends the run with the error it was handed
    EndKind kind;
    int number;
  };
  for (const Case& c : {Case{0, EndKind::Fatal, 62}, Case{SIGTERM, EndKind::Break, 0}}) {
    SCOPED_TRACE(c.signal);
    std::optional<RunEnd> noted;
    std::string outputWhenNoted;
    Runtime runtime(host);
    runToEnd(
        runtime,
        [&] {
          runtime.channels.openOutput(2, "OUT.TXT");
          runtime.trap.armTrap([](const RunError&) { return TrapDecision::endRun(); });
          if (c.signal) host.raiseSignal(c.signal);
          runtime.statementCheck();
          fail(runtime, 62);
        },
        [&](const RunEnd& end) {
          noted = end;
          outputWhenNoted = host.output();
          EXPECT_EQ(host.openHandleCount(), 1);
        });
    ASSERT_TRUE(noted);
    EXPECT_EQ(noted->kind, c.kind);
    EXPECT_EQ(noted->number, c.number);
    EXPECT_EQ(noted->signal, c.signal);
    EXPECT_EQ(outputWhenNoted, "");
    host.clearOutput();
  }
}

TEST_F(RunEndTest, FailedStartKeepsOldContentsButAStartedScanDoesNot) {
  for (bool scanBegun : {false, true}) {
    SCOPED_TRACE(scanBegun);
    host.addFile("/run/OUT.TXT", "old contents");
    int status = end([scanBegun](Runtime& runtime) {
      runtime.channels.openOutput(2, "OUT.TXT");
      if (scanBegun) runtime.markScanBegun();
      fail(runtime, 62);
    });
    EXPECT_EQ(status, 62);
    EXPECT_EQ(host.contents("/run/OUT.TXT"), scanBegun ? "" : "old contents");
  }
}

TEST_F(RunEndTest, AnErrorWhileClosingIsReportedAndTheOtherChannelsStillClose) {
  int status = end([this](Runtime& runtime) {
    runtime.channels.openOutput(2, "A.TXT");
    runtime.channels.openOutput(3, "B.TXT");
    runtime.printer.printLine(PrintTarget::channel(2), "aaaa");
    runtime.printer.printLine(PrintTarget::channel(3), "bbbb");
    host.faults.diskSpace = 3;  // A.TXT gets 3 of its 6 bytes, B.TXT none
  });
  EXPECT_EQ(status, 61);
  EXPECT_EQ(host.contents("/run/A.TXT"), "aaa");
  EXPECT_EQ(host.openHandleCount(), 0);
  EXPECT_NE(host.output().find("Disk full in line 0"), std::string::npos);
}

TEST_F(RunEndTest, BreakWritesItsMarkAtTheCursor) {
  host.raiseSignal(SIGINT);
  int status = end([](Runtime& runtime) {
    runtime.printer.printText(PrintTarget::console(), "area");
    runtime.statementCheck();
    ADD_FAILURE() << "the break should end the run";
  });
  EXPECT_EQ(status, 130);
  EXPECT_EQ(host.output(), "area*Break*");
  EXPECT_EQ(host.endedBySignal(), SIGINT);
}

TEST_F(RunEndTest, PoliteKillsEndLikeABreakWithTheirOwnStatus) {
  for (auto [signal, expected] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    host.clearOutput();
    host.raiseSignal(signal);
    EXPECT_EQ(end([](Runtime& runtime) {
                runtime.channels.openOutput(2, "OUT.TXT");
                runtime.printer.printLine(PrintTarget::channel(2), "kept");
                runtime.markScanBegun();
                runtime.statementCheck();
              }),
              expected);
    EXPECT_EQ(host.output(), "*Break*");
    EXPECT_EQ(host.contents("/run/OUT.TXT"), "kept\r\n");
    EXPECT_EQ(host.openHandleCount(), 0);
    EXPECT_EQ(host.endedBySignal(), signal);
  }
}

TEST_F(RunEndTest, OnlyASignalEndsTheProcessByASignal) {
  EXPECT_EQ(end([](Runtime&) {}), 0);
  EXPECT_EQ(end([](Runtime& runtime) { fail(runtime, 53); }), 53);
  EXPECT_EQ(end([](Runtime&) { throw std::bad_alloc(); }), kInternalFailureStatus);
  EXPECT_EQ(host.endedBySignal(), 0);
}

// The notes go to standard error at the end, whatever the end; a run without
// any writes nothing there.
TEST_F(RunEndTest, NotesAreWrittenOnStandardErrorAtTheEnd) {
  end([](Runtime&) {});
  EXPECT_EQ(host.errorOutput(), "");

  host.setEnvironment("KELPOD3_DRIVE_d", "/run");
  host.setEnvironment("KELPOD3_DRIVE_E", "run");
  const std::string expected =
      "kelpod3: KELPOD3_DRIVE_d is read as KELPOD3_DRIVE_D (drive letters have no case)\n"
      "kelpod3: KELPOD3_DRIVE_E=run is ignored (not an absolute path): drive E: does not exist\n"
      "kelpod3: a later note\n";
  for (int signal : {0, SIGTERM}) {
    SCOPED_TRACE(signal);
    host.clearOutput();
    if (signal != 0) host.raiseSignal(signal);
    end([](Runtime& runtime) {
      runtime.notes.add("a later note");
      runtime.statementCheck();
    });
    EXPECT_EQ(host.errorOutput(), expected);
  }
}

TEST_F(RunEndTest, InternalFailureEndsWith255AndAMessage) {
  int status = end([](Runtime&) { throw std::bad_alloc(); });
  EXPECT_EQ(status, kInternalFailureStatus);
  EXPECT_NE(host.output().find("the host refused memory"), std::string::npos);
  EXPECT_EQ(host.errorOutput(), "") << "the redirected message is not told twice";
}

// The run goes on a thread of the fake host, so that the test can look at it
// while it waits: the prompt pauses, throws away the keys typed so far, then
// waits for one more key, however long that takes. Unless both streams are
// terminals, the terminal's modes and its typed keys are never touched.
TEST_F(RunEndTest, PromptWaitsForOneKeyOnlyWhenBothStreamsAreTerminals) {
  struct Row {
    bool input, output, prompt;
  };
  for (Row row : {Row{true, true, true}, Row{false, true, false}, Row{true, false, false}}) {
    SCOPED_TRACE(testing::Message() << row.input << row.output);
    FakeHost terminal;
    terminal.setTerminal(StdStream::Input, row.input);
    terminal.setTerminal(StdStream::Output, row.output);
    terminal.typeKeys("typed ahead");
    Runtime runtime(terminal);
    int status = 0;
    const ThreadHandle run =
        terminal.clock.startThread([&] { status = runToEnd(runtime, [&] { fail(runtime, 53); }); })
            .value;
    terminal.clock.settle();
    terminal.clock.advance(10'000'000);
    terminal.clock.settle();
    EXPECT_EQ(terminal.clock.finished(run), !row.prompt);
    EXPECT_EQ(terminal.terminal.keyModeEntries(), row.prompt ? 1 : 0);
    EXPECT_EQ(terminal.terminal.discardCount(), row.prompt ? 1 : 0);
    if (row.prompt) {
      // On a terminal only the changed cells are drawn, word by word.
      EXPECT_NE(terminal.output().find("Hit"), std::string::npos) << terminal.output();
      EXPECT_NE(terminal.output().find("system"), std::string::npos) << terminal.output();
      EXPECT_GT(terminal.output().rfind("\x1b[?25h"), terminal.output().rfind("system"))
          << "the cursor is hidden at the prompt";
      terminal.typeKeys("y");
      terminal.clock.settle();
      EXPECT_TRUE(terminal.clock.finished(run));
    }
    terminal.clock.joinThread(run);
    EXPECT_EQ(status, 53);
    EXPECT_TRUE(terminal.modesAsBefore());
  }
}

// The screen's text, row by row.
std::string screenText(const Console& console) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) text += console.cell(row, column);
    text += '\n';
  }
  return text;
}

// The drawing thread is asked for first, then the key reader; a refusal of
// either ends the run before the program, with the terminal put back.
TEST_F(RunEndTest, AThreadTheHostRefusesEndsTheRunAsAnInternalFailure) {
  struct Row {
    int startsBefore;
    const char* message;
  };
  for (Row row : {Row{0, "KELPOD3 cannot go on: the host refused a thread for drawing the screen."},
                  Row{1, "KELPOD3 cannot go on: the host refused a thread for reading keys."}}) {
    SCOPED_TRACE(row.message);
    FakeHost terminal;
    terminal.setTerminal(StdStream::Input, true);
    terminal.setTerminal(StdStream::Output, true);
    terminal.clock.threadStart = {HostStatus::NoResources, row.startsBefore};
    Runtime runtime(terminal);
    bool ran = false;
    EXPECT_EQ(runToEnd(runtime, [&] { ran = true; }), kInternalFailureStatus);
    EXPECT_FALSE(ran);
    EXPECT_NE(screenText(runtime.console).find(row.message), std::string::npos)
        << screenText(runtime.console);
    EXPECT_EQ(terminal.errorOutput(), std::string("kelpod3: ") + row.message + "\n");
    EXPECT_EQ(terminal.clock.threadStarts(), row.startsBefore + 1)
        << "no thread is asked for again";
    EXPECT_TRUE(terminal.modesAsBefore());
    EXPECT_TRUE(terminal.output().ends_with("\x1b[0m\x1b[?7h\x1b[?25h")) << terminal.output();
  }
}

// A stream whose other end stalls: a pending signal cuts its wait short and
// the run ends by that signal, with everything else written out; what the
// stream did not take is given up at the closing and reported (57), and the
// first signal's status stands.
TEST_F(RunEndTest, AStalledStreamEndsByThePendingSignal) {
  host.addCharacterDevice("/run/LISTING");
  host.setStalled("/run/LISTING");
  int status = end([this](Runtime& runtime) {
    runtime.channels.openOutput(2, "OUT.TXT");
    runtime.printer.printLine(PrintTarget::channel(2), "kept");
    runtime.channels.openInput(1, "LISTING");
    host.raiseSignal(SIGTERM);
    host.raiseSignal(SIGHUP);
    runtime.channels.readLine(1);
  });
  EXPECT_EQ(status, signalStatus(SIGTERM));
  EXPECT_EQ(host.endedBySignal(), SIGTERM) << "the first of two signals";
  EXPECT_EQ(host.contents("/run/OUT.TXT"), "kept\r\n");
  EXPECT_EQ(host.output(), "*Break*") << "no report of an end of the data";
  EXPECT_EQ(host.openHandleCount(), 0);
}

TEST_F(RunEndTest, AStalledOutputStreamIsGivenUpAtTheClosingWithDeviceError) {
  host.addCharacterDevice("/run/FIFO");
  host.setStalled("/run/FIFO");
  int status = end([this](Runtime& runtime) {
    runtime.channels.openOutput(2, "OUT.TXT");
    runtime.channels.openOutput(3, "FIFO");
    runtime.printer.printLine(PrintTarget::channel(2), "kept");
    host.raiseSignal(SIGHUP);
    runtime.printer.printText(PrintTarget::channel(3), "lost");
  });
  EXPECT_EQ(status, signalStatus(SIGHUP));
  EXPECT_TRUE(host.closingWaitsLimited());
  EXPECT_EQ(host.contents("/run/OUT.TXT"), "kept\r\n");
  EXPECT_EQ(host.contents("/run/FIFO"), "");
  EXPECT_NE(host.output().find("*Break*\r\nDevice I/O error in line 0"), std::string::npos)
      << host.output();
  EXPECT_EQ(host.openHandleCount(), 0);
}

// Every loop over input bytes notices a pending signal: a listing that is an
// endless run of dropped NUL bytes (here a long one) ends by it, not by its end.
TEST_F(RunEndTest, ASignalEndsALoopOverDroppedBytes) {
  host.addFile("/run/ZERO", std::string(1 << 20, '\0'));
  int status = end([this](Runtime& runtime) {
    runtime.channels.openInput(1, "ZERO");
    host.raiseSignal(SIGINT);
    runtime.channels.readLine(1);
  });
  EXPECT_EQ(status, signalStatus(SIGINT));
  EXPECT_LT(host.callLog().reads, 3);
}

// Standard output that refuses console text: the run goes on and keeps its
// status, and a note tells what was lost; a pipe whose reader has gone is
// left without a word.
TEST_F(RunEndTest, FailingStandardOutputGetsANote) {
  const auto run = [this] {
    return end([](Runtime& runtime) {
      runtime.channels.openOutput(2, "OUT.TXT");
      runtime.printer.printLine(PrintTarget::console(), Text(std::string(9000, 'x')));
      runtime.printer.printLine(PrintTarget::channel(2), "kept");
    });
  };
  host.terminal.failOutput(HostStatus::NoSpace);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(host.contents("/run/OUT.TXT"), "kept\r\n");
  EXPECT_EQ(host.errorOutput(),
            "kelpod3: writing standard output failed (the device is full); 9002 bytes of console "
            "text were lost\n");
  host.clearOutput();
  host.terminal.failOutput(HostStatus::BrokenPipe);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(host.errorOutput(), "");
}

TEST_F(RunEndTest, StalledStandardOutputIsGivenUpAfterTheSignalWithANote) {
  host.terminal.stallOutput();
  int status = end([this](Runtime& runtime) {
    host.raiseSignal(SIGTERM);
    runtime.printer.printLine(PrintTarget::console(), Text(std::string(9000, 'x')));
    runtime.statementCheck();
  });
  EXPECT_EQ(status, signalStatus(SIGTERM));
  EXPECT_EQ(host.errorOutput(),
            "kelpod3: standard output took nothing more before the end; 9009 bytes of console text "
            "were given up\n");
}

// A signal that comes once the program has ended, while the closing still
// waits, ends the process by it.
TEST_F(RunEndTest, ASignalDuringTheClosingEndsTheProcessByIt) {
  int status = end([this](Runtime& runtime) {
    runtime.channels.openOutput(2, "OUT.TXT");
    runtime.printer.printLine(PrintTarget::channel(2), "kept");
    host.raiseSignal(SIGHUP);
  });
  EXPECT_EQ(status, signalStatus(SIGHUP));
  EXPECT_EQ(host.endedBySignal(), SIGHUP);
  EXPECT_EQ(host.contents("/run/OUT.TXT"), "kept\r\n");
}

}  // namespace
}  // namespace kelpod3
