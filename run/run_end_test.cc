#include "run/run_end.h"

#include <gtest/gtest.h>

#include <csignal>

#include "fake/fake_host.h"
#include "testing/fatal_report.h"

namespace kelpod3 {
namespace {

class RunEndTest : public testing::Test {
 protected:
  RunEndTest() {
    host.files.addDirectory("/run");
    host.files.setCurrentDirectory("/run");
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
  EXPECT_EQ(host.files.contents("/run/OUT.TXT"), "kept\r\n");
  EXPECT_EQ(host.files.openHandleCount(), 0);
  EXPECT_EQ(host.terminal.output(), "");
}

TEST_F(RunEndTest, FatalReportIsItsOwnLineAndTheStatusIsTheNumber) {
  int status = end([](Runtime& runtime) {
    runtime.printer.printText(PrintTarget::console(), "before");
    runtime.statementCheck();
    fail(runtime, 53);
  });
  EXPECT_EQ(status, 53);
  const std::string output = host.terminal.output();
  ASSERT_TRUE(output.starts_with("before")) << output;
  EXPECT_TRUE(test_support::isFatalReport(output.substr(6), "File not found"));
}

TEST_F(RunEndTest, NumbersWithoutARowAreUnprintable) {
  EXPECT_EQ(end([](Runtime& runtime) { fail(runtime, 99); }), 99);
  EXPECT_EQ(host.terminal.output().substr(0, 21), "\r\nUnprintable error i");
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
          if (c.signal) host.signals.raise(c.signal);
          runtime.statementCheck();
          fail(runtime, 62);
        },
        [&](const RunEnd& end) {
          noted = end;
          outputWhenNoted = host.terminal.output();
          EXPECT_EQ(host.files.openHandleCount(), 1);
        });
    ASSERT_TRUE(noted);
    EXPECT_EQ(noted->kind, c.kind);
    EXPECT_EQ(noted->number, c.number);
    EXPECT_EQ(noted->signal, c.signal);
    EXPECT_EQ(outputWhenNoted, "");
    host.terminal.clearOutput();
  }
}

TEST_F(RunEndTest, FailedStartKeepsOldContentsButAStartedScanDoesNot) {
  for (bool scanBegun : {false, true}) {
    SCOPED_TRACE(scanBegun);
    host.files.addFile("/run/OUT.TXT", "old contents");
    int status = end([scanBegun](Runtime& runtime) {
      runtime.channels.openOutput(2, "OUT.TXT");
      if (scanBegun) runtime.markScanBegun();
      fail(runtime, 62);
    });
    EXPECT_EQ(status, 62);
    EXPECT_EQ(host.files.contents("/run/OUT.TXT"), scanBegun ? "" : "old contents");
  }
}

TEST_F(RunEndTest, AnErrorWhileClosingIsReportedAndTheOtherChannelsStillClose) {
  int status = end([this](Runtime& runtime) {
    runtime.channels.openOutput(2, "A.TXT");
    runtime.channels.openOutput(3, "B.TXT");
    runtime.printer.printLine(PrintTarget::channel(2), "aaaa");
    runtime.printer.printLine(PrintTarget::channel(3), "bbbb");
    host.faultyFiles.faults.diskSpace = 3;  // A.TXT gets 3 of its 6 bytes, B.TXT none
  });
  EXPECT_EQ(status, 61);
  EXPECT_EQ(host.files.contents("/run/A.TXT"), "aaa");
  EXPECT_EQ(host.files.openHandleCount(), 0);
  EXPECT_NE(host.terminal.output().find("Disk full in line 0"), std::string::npos);
}

TEST_F(RunEndTest, BreakWritesItsMarkAtTheCursor) {
  int status = end([this](Runtime& runtime) {
    runtime.printer.printText(PrintTarget::console(), "area");
    host.signals.raise(SIGINT);
    runtime.statementCheck();
    ADD_FAILURE() << "the break should end the run";
  });
  EXPECT_EQ(status, 130);
  EXPECT_EQ(host.terminal.output(), "area*Break*");
  EXPECT_EQ(host.signals.endedBy(), SIGINT);
}

TEST_F(RunEndTest, PoliteKillsEndLikeABreakWithTheirOwnStatus) {
  for (auto [signal, expected] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    host.terminal.clearOutput();
    EXPECT_EQ(end([&, raised = signal](Runtime& runtime) {
                runtime.channels.openOutput(2, "OUT.TXT");
                runtime.printer.printLine(PrintTarget::channel(2), "kept");
                runtime.markScanBegun();
                host.signals.raise(raised);
                runtime.statementCheck();
              }),
              expected);
    EXPECT_EQ(host.terminal.output(), "*Break*");
    EXPECT_EQ(host.files.contents("/run/OUT.TXT"), "kept\r\n");
    EXPECT_EQ(host.files.openHandleCount(), 0);
    EXPECT_EQ(host.signals.endedBy(), signal);
  }
}

TEST_F(RunEndTest, OnlyASignalEndsTheProcessByASignal) {
  EXPECT_EQ(end([](Runtime&) {}), 0);
  EXPECT_EQ(end([](Runtime& runtime) { fail(runtime, 53); }), 53);
  EXPECT_EQ(end([](Runtime&) { throw std::bad_alloc(); }), kInternalFailureStatus);
  EXPECT_EQ(host.signals.endedBy(), 0);
}

// The notes go to standard error at the end, whatever the end; a run without
// any writes nothing there.
TEST_F(RunEndTest, NotesAreWrittenOnStandardErrorAtTheEnd) {
  end([](Runtime&) {});
  EXPECT_EQ(host.terminal.errorOutput(), "");

  host.environment.set("KELPOD3_DRIVE_d", "/run");
  host.environment.set("KELPOD3_DRIVE_E", "run");
  const std::string expected =
      "kelpod3: KELPOD3_DRIVE_d is read as KELPOD3_DRIVE_D (drive letters have no case)\n"
      "kelpod3: KELPOD3_DRIVE_E=run is ignored (not an absolute path): drive E: does not exist\n"
      "kelpod3: a later note\n";
  for (int signal : {0, SIGTERM}) {
    SCOPED_TRACE(signal);
    host.terminal.clearOutput();
    end([&](Runtime& runtime) {
      runtime.notes.add("a later note");
      if (signal != 0) host.signals.raise(signal);
      runtime.statementCheck();
    });
    EXPECT_EQ(host.terminal.errorOutput(), expected);
  }
}

TEST_F(RunEndTest, InternalFailureEndsWith255AndAMessage) {
  int status = end([](Runtime&) { throw std::bad_alloc(); });
  EXPECT_EQ(status, kInternalFailureStatus);
  EXPECT_NE(host.terminal.output().find("the host refused memory"), std::string::npos);
  EXPECT_EQ(host.terminal.errorOutput(), "") << "the redirected message is not told twice";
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
    FakeHost tty;
    tty.terminal.setTerminal(StdStream::Input, row.input);
    tty.terminal.setTerminal(StdStream::Output, row.output);
    tty.terminal.typeKeys("typed ahead");
    Runtime runtime(tty);
    int status = 0;
    const ThreadHandle run =
        tty.clock
            .startProgramThread([&] { status = runToEnd(runtime, [&] { fail(runtime, 53); }); })
            .value;
    tty.clock.settle();
    tty.clock.advance(10'000'000);
    tty.clock.settle();
    EXPECT_EQ(tty.clock.finished(run), !row.prompt);
    EXPECT_EQ(tty.terminal.keyModeEntries(), row.prompt ? 1 : 0);
    EXPECT_EQ(tty.terminal.discardCount(), row.prompt ? 1 : 0);
    if (row.prompt) {
      // On a terminal only the changed cells are drawn, word by word.
      EXPECT_NE(tty.terminal.output().find("Hit"), std::string::npos) << tty.terminal.output();
      EXPECT_NE(tty.terminal.output().find("system"), std::string::npos) << tty.terminal.output();
      EXPECT_GT(tty.terminal.output().rfind("\x1b[?25h"), tty.terminal.output().rfind("system"))
          << "the cursor is hidden at the prompt";
      tty.terminal.typeKeys("y");
      tty.clock.settle();
      EXPECT_TRUE(tty.clock.finished(run));
    }
    tty.clock.joinThread(run);
    EXPECT_EQ(status, 53);
    EXPECT_TRUE(tty.terminal.modesAsBefore());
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
    FakeHost tty;
    tty.terminal.setTerminal(StdStream::Input, true);
    tty.terminal.setTerminal(StdStream::Output, true);
    tty.clock.threadStart = {HostStatus::NoResources, row.startsBefore};
    Runtime runtime(tty);
    bool ran = false;
    EXPECT_EQ(runToEnd(runtime, [&] { ran = true; }), kInternalFailureStatus);
    EXPECT_FALSE(ran);
    EXPECT_NE(screenText(runtime.console).find(row.message), std::string::npos)
        << screenText(runtime.console);
    EXPECT_EQ(tty.terminal.errorOutput(), std::string("kelpod3: ") + row.message + "\n");
    EXPECT_EQ(tty.clock.threadStarts(), row.startsBefore + 1) << "no thread is asked for again";
    EXPECT_TRUE(tty.terminal.modesAsBefore());
    EXPECT_TRUE(tty.terminal.output().ends_with("\x1b[0m\x1b[?7h\x1b[?25h"))
        << tty.terminal.output();
  }
}

// A stream whose other end stalls: a pending signal cuts its wait short and
// the run ends by that signal, with everything else written out; what the
// stream did not take is given up at the closing and reported (57), and the
// first signal's status stands.
TEST_F(RunEndTest, AStalledStreamEndsByThePendingSignal) {
  host.files.addCharacterDevice("/run/LISTING");
  host.files.setStalled("/run/LISTING");
  int status = end([this](Runtime& runtime) {
    runtime.channels.openOutput(2, "OUT.TXT");
    runtime.printer.printLine(PrintTarget::channel(2), "kept");
    runtime.channels.openInput(1, "LISTING");
    host.signals.raise(SIGHUP);
    host.signals.raise(SIGTERM);
    host.signals.raise(SIGHUP);
    runtime.channels.readLine(1);
  });
  EXPECT_EQ(status, signalStatus(SIGHUP));
  EXPECT_EQ(host.signals.endedBy(), SIGHUP) << "the first signal to arrive";
  EXPECT_EQ(host.files.contents("/run/OUT.TXT"), "kept\r\n");
  EXPECT_EQ(host.terminal.output(), "*Break*") << "no report of an end of the data";
  EXPECT_EQ(host.files.openHandleCount(), 0);
}

TEST_F(RunEndTest, AStalledOutputStreamIsGivenUpAtTheClosingWithDeviceError) {
  host.files.addCharacterDevice("/run/FIFO");
  host.files.setStalled("/run/FIFO");
  int status = end([this](Runtime& runtime) {
    runtime.channels.openOutput(2, "OUT.TXT");
    runtime.channels.openOutput(3, "FIFO");
    runtime.printer.printLine(PrintTarget::channel(2), "kept");
    host.signals.raise(SIGHUP);
    runtime.printer.printText(PrintTarget::channel(3), "lost");
  });
  EXPECT_EQ(status, signalStatus(SIGHUP));
  EXPECT_EQ(host.files.contents("/run/OUT.TXT"), "kept\r\n");
  EXPECT_EQ(host.files.contents("/run/FIFO"), "");
  EXPECT_NE(host.terminal.output().find("*Break*\r\nDevice I/O error in line 0"), std::string::npos)
      << host.terminal.output();
  EXPECT_EQ(host.files.openHandleCount(), 0);
}

// Every loop over input bytes notices a pending signal: a listing that is an
// endless run of dropped NUL bytes (here a long one) ends by it, not by its end.
TEST_F(RunEndTest, ASignalEndsALoopOverDroppedBytes) {
  host.files.addFile("/run/ZERO", std::string(1 << 20, '\0'));
  int status = end([this](Runtime& runtime) {
    runtime.channels.openInput(1, "ZERO");
    host.signals.raise(SIGINT);
    runtime.channels.readLine(1);
  });
  EXPECT_EQ(status, signalStatus(SIGINT));
  EXPECT_LT(host.files.callLog().reads, 3);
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
  EXPECT_EQ(host.files.contents("/run/OUT.TXT"), "kept\r\n");
  EXPECT_EQ(host.terminal.errorOutput(),
            "kelpod3: writing standard output failed (the device is full); 9002 bytes of console "
            "text were lost\n");
  host.terminal.clearOutput();
  host.terminal.failOutput(HostStatus::BrokenPipe);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(host.terminal.errorOutput(), "");
}

TEST_F(RunEndTest, StalledStandardOutputIsGivenUpAfterTheSignalWithANote) {
  host.terminal.stallOutput();
  int status = end([this](Runtime& runtime) {
    host.signals.raise(SIGTERM);
    runtime.printer.printLine(PrintTarget::console(), Text(std::string(9000, 'x')));
    runtime.statementCheck();
  });
  EXPECT_EQ(status, signalStatus(SIGTERM));
  EXPECT_EQ(host.terminal.errorOutput(),
            "kelpod3: standard output took nothing more before the end; 9009 bytes of console text "
            "were given up\n");
}

// A signal that comes once the program has ended, while the closing still
// waits, ends the process by it.
TEST_F(RunEndTest, ASignalDuringTheClosingEndsTheProcessByIt) {
  int status = end([this](Runtime& runtime) {
    runtime.channels.openOutput(2, "OUT.TXT");
    runtime.printer.printLine(PrintTarget::channel(2), "kept");
    host.signals.raise(SIGHUP);
  });
  EXPECT_EQ(status, signalStatus(SIGHUP));
  EXPECT_EQ(host.signals.endedBy(), SIGHUP);
  EXPECT_EQ(host.files.contents("/run/OUT.TXT"), "kept\r\n");
}

// A run on a terminal a user can answer, on a thread of the fake host, so
// that a test can see whether the closing waits for a key.
struct TerminalHost : FakeHost {
  TerminalHost() {
    files.addDirectory("/run");
    files.setCurrentDirectory("/run");
    terminal.setTerminal(StdStream::Input, true);
    terminal.setTerminal(StdStream::Output, true);
  }
};
struct TerminalRun {
  explicit TerminalRun(std::function<void(Runtime&, FakeHost&)> program)
      : thread(host.clock
                   .startProgramThread([this, program = std::move(program)] {
                     status = runToEnd(runtime, [&] { program(runtime, host); });
                   })
                   .value) {}
  ~TerminalRun() { host.clock.joinThread(thread); }
  // Whether the run still waits once every thread is idle and time has passed.
  bool waits() {
    host.clock.settle();
    host.clock.advance(10'000'000);
    host.clock.settle();
    return !host.clock.finished(thread);
  }

  TerminalHost host;
  Runtime runtime{host};
  int status = -1;
  ThreadHandle thread;
};

// A polite kill waits for no key, whatever fails in the closing: here the
// disk fills, and the close of the file is reported.
TEST(TerminalRunEndTest, NoPromptAfterAPoliteKillWhateverFailsInTheClosing) {
  TerminalRun run([](Runtime& runtime, FakeHost& host) {
    runtime.channels.openOutput(2, "OUT.TXT");
    runtime.printer.printLine(PrintTarget::channel(2), "lost");
    host.faultyFiles.faults.diskSpace = 0;
    host.signals.raise(SIGTERM);
    runtime.statementCheck();
  });
  EXPECT_FALSE(run.waits());
  EXPECT_EQ(run.status, signalStatus(SIGTERM));
  EXPECT_EQ(run.host.signals.endedBy(), SIGTERM);
  const std::string screen = screenText(run.runtime.console);
  EXPECT_NE(screen.find("Disk full in line 0"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Hit any key"), std::string::npos) << screen;
  EXPECT_TRUE(run.host.terminal.modesAsBefore());
}

// A signal at the prompt ends its wait; any but the break key then ends the
// process by it, the break key is a key like any other.
TEST(TerminalRunEndTest, ASignalAtThePromptEndsItsWait) {
  struct Row {
    int signal, status, endedBy;
  };
  for (Row row : {Row{SIGTERM, 143, SIGTERM}, Row{SIGUSR1, signalStatus(SIGUSR1), SIGUSR1},
                  Row{SIGINT, 53, 0}}) {
    SCOPED_TRACE(row.signal);
    TerminalRun run([](Runtime&, FakeHost&) { throw FatalEnd{53, {}}; });
    ASSERT_TRUE(run.waits()) << "the prompt waits for a key";
    run.host.signals.raise(row.signal);
    EXPECT_FALSE(run.waits());
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.host.signals.endedBy(), row.endedBy);
    EXPECT_TRUE(run.host.terminal.modesAsBefore());
  }
}

}  // namespace
}  // namespace kelpod3
