#include "screen/printer_echo.h"

#include <gtest/gtest.h>

#include <string>

#include "fake/fake_host.h"

namespace kelpod3 {
namespace {

TEST(PrinterEcho, EchoesEveryByteAsATerminalSafeGlyphWhileOn) {
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    FakeHost host;
    StreamWait wait;
    host.terminal.setUtf8Locale(utf8);
    PrinterEcho echo(host, wait);
    echo.write("off");
    echo.lineEnd();
    EXPECT_FALSE(echo.on());
    echo.toggle();
    EXPECT_TRUE(echo.on());
    echo.write("A\x1b\xC9\t\x07\f\r\n");
    echo.lineEnd();
    EXPECT_EQ(host.terminal.errorOutput(), "");
    echo.writeOut();
    const std::string expected = utf8 ? "A←╔\t\x07\f\r\n\r\n\r\n" : "A<+\t\x07\f\r\n\r\n\r\n";
    EXPECT_EQ(host.terminal.errorOutput(), expected);
    echo.write("kept");
    echo.toggle();  // switching it off writes out what it kept
    EXPECT_EQ(host.terminal.errorOutput(), expected + "kept");
    echo.write("after");
    echo.writeOut();
    EXPECT_EQ(host.terminal.errorOutput(), expected + "kept");
  }
}

// What a failing standard error did not take is lost, not kept for later:
// the echo goes on with what comes after it once standard error takes bytes
// again.
TEST(PrinterEcho, WhatAFailingStandardErrorRefusedIsLost) {
  FakeHost host;
  StreamWait wait;
  PrinterEcho echo(host, wait);
  echo.toggle();
  host.terminal.failErrorOutput(HostStatus::NoSpace);
  echo.write("lost");
  echo.writeOut();
  host.terminal.failErrorOutput(HostStatus::Ok);
  echo.write("next");
  echo.writeOut();
  EXPECT_EQ(host.terminal.errorOutput(), "next");
}

// Standard error on the terminal that shows the screen: the key is refused,
// and nothing is echoed there. On another terminal the echo goes there.
TEST(PrinterEcho, IsRefusedWhenStandardErrorIsTheScreensTerminal) {
  for (bool onScreen : {true, false}) {
    SCOPED_TRACE(onScreen);
    FakeHost host;
    StreamWait wait;
    host.terminal.setTerminal(StdStream::Output, onScreen);
    host.terminal.setTerminal(StdStream::Error, true);
    PrinterEcho echo(host, wait);
    echo.toggle();
    echo.write("text");
    echo.writeOut();
    EXPECT_EQ(echo.on(), !onScreen);
    EXPECT_EQ(echo.refused(), onScreen);
    EXPECT_EQ(host.terminal.errorOutput(), onScreen ? "" : "text");
  }
}

// The echo is written in blocks, not a write for every line.
TEST(PrinterEchoCostTest, IsWrittenOutOnceABlockIsFull) {
  FakeHost host;
  StreamWait wait;
  PrinterEcho echo(host, wait);
  echo.toggle();
  echo.write(std::string(8191, 'e'));
  EXPECT_EQ(host.terminal.errorOutput(), "");
  echo.lineEnd();
  EXPECT_EQ(host.terminal.errorOutput(), std::string(8191, 'e') + "\r\n");
}

}  // namespace
}  // namespace kelpod3
