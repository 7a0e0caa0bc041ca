/*
 * Runs the console against a fake host as a terminal, as a redirected output and as a dumb
 * terminal, and compares the screen's cells with the bytes the host received. The host is set up
 * before the Console is built, because the constructor asks about the terminal and TERM just once.
 */
#include "screen/console.h"

#include <gtest/gtest.h>

#include <string>

#include "errors/raised_error_testing.h"
#include "fake/fake_host.h"
#include "screen/terminal_emulator_testing.h"

namespace kelpod3 {
namespace {

// Returns the host so that the call can stand inside the Console's construction, where it takes
// effect before the terminal is asked about.
FakeHost& asTerminal(FakeHost& host) {
  host.terminal.setTerminal(StdStream::Output, true);
  return host;
}

// Cells not written to read as spaces, so expected strings can carry trailing blanks.
std::string rowStart(const Console& console, int row, int length) {
  std::string bytes;
  for (int column = 1; column <= length; ++column)
    bytes += static_cast<char>(console.cell(row, column));
  return bytes;
}

TEST(ConsoleOnATerminal, TextChangesTheScreenAndIsDrawn) {
  FakeHost host;
  StreamWait wait;
  Console console(asTerminal(host), wait);
  ASSERT_FALSE(console.redirected());
  console.writeBytes("ab");
  console.lineEnd();
  console.writeByte('c');
  EXPECT_EQ(rowStart(console, 1, 3), "ab ");
  // The line end moved to row 2, where one byte leaves the print column at 1, counted from 0.
  EXPECT_EQ(rowStart(console, 2, 2), "c ");
  EXPECT_EQ(console.printColumn(), 1);
  console.flush();
  EXPECT_NE(host.terminal.output().find("ab"), std::string::npos);
  EXPECT_NE(host.terminal.output().find("c"), std::string::npos);
  // Row 26 is one past the last row.
  EXPECT_EQ(raisedError([&] { console.locate(26, 1, {}, {}, {}); }), 5);
}

TEST(ConsoleRedirected, TextGoesToStandardOutputAndLeavesTheScreen) {
  FakeHost host;
  StreamWait wait;
  Console console(host, wait);
  ASSERT_TRUE(console.redirected());
  console.writeBytes("ab\ncd");
  console.lineEnd();
  console.writeByte('e');
  EXPECT_EQ(console.printColumn(), 1);
  EXPECT_EQ(rowStart(console, 1, 2), "  ");
  EXPECT_EQ(console.cursorRow(), 1);
  EXPECT_EQ(host.terminal.output(), "");
  console.flush();
  // Both the LF inside the text and lineEnd come out as CR LF.
  EXPECT_EQ(host.terminal.output(), "ab\r\ncd\r\ne");
}

TEST(ConsoleRedirected, ClearAndLocateWriteNothingAndKeepTheColumn) {
  FakeHost host;
  StreamWait wait;
  Console console(host, wait);
  console.writeBytes("abc");
  console.clearScreen();
  console.locate(5, 1, 0, 7, 7);
  EXPECT_EQ(console.cursorRow(), 5);
  // Redirected, the column follows the stream's three bytes, though locate asked for column 1 on
  // the screen.
  EXPECT_EQ(console.printColumn(), 3);
  EXPECT_EQ(raisedError([&] { console.locate(0, 1, {}, {}, {}); }), 5);
  console.restore();
  // No line end is added here, unlike on a dumb terminal.
  EXPECT_EQ(host.terminal.output(), "abc");
}

// A terminal that cannot move its cursor gets the redirected stream, each byte
// but CR and LF as its glyph, every piece of text at once; clear, locate and
// the pause draw nothing there, and the end ends the last line.
TEST(ConsoleOnADumbTerminal, WritesTheRedirectedLayoutAsGlyphs) {
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    FakeHost host;
    StreamWait wait;
    host.environment.set("TERM", "dumb");
    host.terminal.setUtf8Locale(utf8);
    Console console(asTerminal(host), wait);
    ASSERT_TRUE(console.redirected());
    // ESC comes out as a glyph, so the clear sequence it begins is shown as text, and the CR
    // becomes a line end.
    console.writeBytes("\xC9\xCD\xBB\x1b[2J\tA\rB");
    EXPECT_EQ(host.terminal.output(), utf8 ? "╔═╗←[2J○A\r\nB" : "+=+<[2JoA\r\nB");
    EXPECT_EQ(console.printColumn(), 1);
    console.clearScreen();
    console.locate(5, 5, 1, {}, {});
    console.showPaused(true);  // a stream shows no mark
    console.showPaused(false);
    console.flush();
    console.restore();
    // B left the column at 1, so restore ends the line.
    EXPECT_EQ(host.terminal.output(), utf8 ? "╔═╗←[2J○A\r\nB\r\n" : "+=+<[2JoA\r\nB\r\n");
  }
}

TEST(ConsoleEcho, EchoesTheTextAndLineEndsButNotTheWrapOfAFullRow) {
  FakeHost host;
  StreamWait wait;
  Console console(asTerminal(host), wait);
  console.writeBytes("off");
  console.togglePrinterEcho();
  EXPECT_TRUE(console.printerEcho());
  console.writeBytes("A\r");
  console.lineEnd();
  // One byte more than a row's 80 columns, so the screen wraps while the echo stays unbroken.
  console.writeBytes(std::string(81, 'w'));
  console.flush();
  EXPECT_EQ(host.terminal.errorOutput(), "A\r\n\r\n" + std::string(81, 'w'));
  console.togglePrinterEcho();
  EXPECT_FALSE(console.printerEcho());
  console.writeBytes("after");
  console.flush();
  EXPECT_EQ(host.terminal.errorOutput(), "A\r\n\r\n" + std::string(81, 'w'));
}

TEST(ConsoleRestore, BlanksRow25ShowsTheCursorAndPutsTheTerminalBack) {
  FakeHost host;
  StreamWait wait;
  host.terminal.setUtf8Locale(true);
  Console console(asTerminal(host), wait);
  ASSERT_TRUE(console.startDrawing());
  console.writeBytes("title");
  console.locate(25, 1, {}, {}, {});
  console.writeBytes("status");
  console.locate(3, 4, {}, {}, {});
  console.restore();
  EXPECT_EQ(rowStart(console, 25, 6), "      ");
  EXPECT_TRUE(console.cursorVisible());
  EXPECT_EQ(console.cursorRow(), 3);
  EXPECT_EQ(console.cursorColumn(), 4);
  TerminalEmulator terminal(25, 80, true);
  // Replaying the bytes shows the state they leave the terminal in: its cursor ends at 2 and 1,
  // not at the model's 3 and 4, and line wrap is on.
  terminal.feed(host.terminal.output());
  EXPECT_EQ(terminal.text(1), "title");
  EXPECT_EQ(terminal.text(25), "");
  EXPECT_EQ(terminal.row, 2);
  EXPECT_EQ(terminal.column, 1);
  EXPECT_TRUE(terminal.cursorShown);
  EXPECT_TRUE(terminal.wrap);
}

}  // namespace
}  // namespace kelpod3
