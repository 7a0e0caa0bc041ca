#include "run/run_end.h"

#include <gtest/gtest.h>

#include <csignal>

#include "host/fake_host.h"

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
    runtime.channels.openOutput(2, "OUT.TXT", Access::Stated);
    runtime.printer.printLine(PrintTarget::channel(2), "kept");
    runtime.trap.endRun();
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
  EXPECT_TRUE(testing::internal::RE::FullMatch(host.output(),
                                               "before\r\nFile not found in line 0 of module "
                                               "KELPOD3  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n"))
      << host.output();
}

TEST_F(RunEndTest, NumbersWithoutARowAreUnprintable) {
  EXPECT_EQ(end([](Runtime& runtime) { fail(runtime, 99); }), 99);
  EXPECT_EQ(host.output().substr(0, 21), "\r\nUnprintable error i");
}

TEST_F(RunEndTest, EndWhileHandlingReportsNoResume) {
  int status = end([](Runtime& runtime) {
    runtime.trap.armTrap([](const RunError&) { return Place{1}; });
    try {
      raiseError(Error::FileNotFound);
    } catch (const RunError& error) {
      runtime.trap.route(error);  // the handler leaves without resuming
    }
    try {
      runtime.trap.endRun();
    } catch (const RunError& error) {
      runtime.trap.route(error);
    }
  });
  EXPECT_EQ(status, 19);
  EXPECT_EQ(host.output().substr(0, 11), "\r\nNo RESUME");
}

TEST_F(RunEndTest, FailedStartKeepsOldContentsButAStartedScanDoesNot) {
  for (bool scanBegun : {false, true}) {
    SCOPED_TRACE(scanBegun);
    host.addFile("/run/OUT.TXT", "old contents");
    int status = end([scanBegun](Runtime& runtime) {
      runtime.channels.openOutput(2, "OUT.TXT", Access::Stated);
      if (scanBegun) runtime.markScanBegun();
      fail(runtime, 62);
    });
    EXPECT_EQ(status, 62);
    EXPECT_EQ(host.contents("/run/OUT.TXT"), scanBegun ? "" : "old contents");
  }
}

TEST_F(RunEndTest, AnErrorWhileClosingIsReportedAndTheOtherChannelsStillClose) {
  int status = end([this](Runtime& runtime) {
    runtime.channels.openOutput(2, "A.TXT", Access::Stated);
    runtime.channels.openOutput(3, "B.TXT", Access::Stated);
    runtime.printer.printLine(PrintTarget::channel(2), "aaaa");
    runtime.printer.printLine(PrintTarget::channel(3), "bbbb");
    host.faults.diskSpace = 3;  // A.TXT gets 3 of its 6 bytes, B.TXT none
    runtime.trap.endRun();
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
                runtime.channels.openOutput(2, "OUT.TXT", Access::Stated);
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
  EXPECT_EQ(end([](Runtime& runtime) { runtime.trap.endRun(); }), 0);
  EXPECT_EQ(end([](Runtime& runtime) { fail(runtime, 53); }), 53);
  EXPECT_EQ(end([](Runtime&) { throw std::bad_alloc(); }), kInternalFailureStatus);
  EXPECT_EQ(host.endedBySignal(), 0);
}

// The notes go to standard error at the end, whatever the end; a run without
// any writes nothing there.
TEST_F(RunEndTest, NotesAreWrittenOnStandardErrorAtTheEnd) {
  end([](Runtime& runtime) { runtime.trap.endRun(); });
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
      runtime.trap.endRun();
    });
    EXPECT_EQ(host.errorOutput(), expected);
  }
}

TEST_F(RunEndTest, InternalFailureEndsWith255AndAMessage) {
  int status = end([](Runtime&) { throw std::bad_alloc(); });
  EXPECT_EQ(status, kInternalFailureStatus);
  EXPECT_NE(host.output().find("the host refused memory"), std::string::npos);
}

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
    // The answer comes only after the typed-ahead keys were thrown away.
    terminal.onReadKey([&terminal] {
      if (terminal.discardCount() > 0) terminal.typeKeys("y");
    });
    Runtime runtime(terminal);
    int status = runToEnd(runtime, [&] { fail(runtime, 53); });
    EXPECT_EQ(status, 53);
    // On a terminal only the changed cells are drawn, word by word.
    bool prompted = terminal.output().find("Hit") != std::string::npos &&
                    terminal.output().find("system") != std::string::npos;
    EXPECT_EQ(prompted, row.prompt) << terminal.output();
    EXPECT_TRUE(terminal.modesAsBefore());
  }
}

}  // namespace
}  // namespace kelpod3
