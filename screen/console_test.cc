#include "screen/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/raised_error_testing.h"
#include "host/fake_host.h"

namespace kelpod3 {
namespace {

FakeHost& asTerminal(FakeHost& host) {
  host.setTerminal(StdStream::Output, true);
  return host;
}

// A console drawn on a terminal: the cell model is what these tests look at.
struct Screen {
  FakeHost host;
  Console console{asTerminal(host)};

  std::string row(int number) const {
    std::string bytes;
    for (int column = 1; column <= 80; ++column)
      bytes += static_cast<char>(console.cell(number, column));
    return bytes;
  }
  std::string rowStart(int number, std::size_t length) const {
    return row(number).substr(0, length);
  }
  void moveTo(int row, int column) { console.locate(row, column, {}, {}, {}); }
};

// Counts the writes to standard output, which must come in buffered blocks.
class CountingHost : public FakeHost {
 public:
  HostResult<std::size_t> writeOutput(const char* data, std::size_t size) override {
    ++writes;
    return FakeHost::writeOutput(data, size);
  }
  int writes = 0;
};

TEST(ConsoleScreen, FullRowThenLineEndTakesOneRowAndTheNextGlyphWraps) {
  Screen screen;
  screen.console.writeBytes(std::string(80, 'a'));
  EXPECT_EQ(screen.console.cursorRow(), 1);
  EXPECT_EQ(screen.console.cursorColumn(), 81);
  EXPECT_EQ(screen.console.printColumn(), 80);
  screen.console.lineEnd();
  screen.console.writeByte('b');
  EXPECT_EQ(screen.rowStart(2, 2), "b ");

  screen.console.clearScreen();
  screen.console.writeBytes(std::string(80, 'a') + "z");
  EXPECT_EQ(screen.row(1), std::string(80, 'a'));
  EXPECT_EQ(screen.rowStart(2, 2), "z ");
  EXPECT_EQ(screen.console.cursorRow(), 2);
  EXPECT_EQ(screen.console.cursorColumn(), 2);
}

TEST(ConsoleScreen, LineEndOnRow24Or25ScrollsRowsOneTo24AndKeepsRow25) {
  for (int lastRow : {24, 25}) {
    SCOPED_TRACE(lastRow);
    Screen screen;
    for (int row = 1; row <= 25; ++row) {
      screen.moveTo(row, 1);
      screen.console.writeBytes("row " + std::to_string(row));
    }
    screen.moveTo(lastRow, 10);
    screen.console.lineEnd();
    EXPECT_EQ(screen.rowStart(1, 6), "row 2 ");
    EXPECT_EQ(screen.rowStart(23, 6), "row 24");
    EXPECT_EQ(screen.row(24), std::string(80, ' '));
    EXPECT_EQ(screen.rowStart(25, 6), "row 25");
    EXPECT_EQ(screen.console.cursorRow(), 24);
    EXPECT_EQ(screen.console.cursorColumn(), 1);
  }
}

TEST(ConsoleScreen, AGlyphAfterAFullRow25ScrollsAndLandsOnRow24) {
  Screen screen;
  screen.moveTo(25, 80);
  screen.console.writeBytes("xy");
  EXPECT_EQ(screen.console.cell(25, 80), 'x');
  EXPECT_EQ(screen.console.cell(24, 1), 'y');
  EXPECT_EQ(screen.console.cursorRow(), 24);
  EXPECT_EQ(screen.console.cursorColumn(), 2);
}

TEST(ConsoleScreen, ControlBytesMoveTheCursorOrShowAsGlyphs) {
  struct Case {
    unsigned char byte;
    int row, column;                // before
    int rowAfter, columnAfter;      // after
    unsigned char cellAt1_1 = ' ';  // what row 1, column 1 shows after
  };
  const std::vector<Case> cases = {
      {7, 3, 5, 3, 5},      {9, 3, 1, 3, 9},      {9, 3, 9, 3, 17},     {9, 3, 80, 3, 81},
      {9, 3, 81, 4, 9},     {10, 3, 5, 4, 1},     {13, 3, 5, 4, 1},     {11, 3, 5, 1, 1},
      {12, 3, 5, 1, 1},     {28, 3, 5, 3, 6},     {28, 3, 80, 4, 1},    {28, 3, 81, 4, 1},
      {28, 24, 80, 24, 80}, {29, 3, 5, 3, 4},     {29, 3, 1, 2, 80},    {29, 1, 1, 1, 1},
      {29, 3, 81, 3, 80},   {30, 3, 5, 2, 5},     {30, 1, 5, 1, 5},     {30, 25, 5, 24, 5},
      {31, 3, 5, 4, 5},     {31, 24, 5, 24, 5},   {31, 25, 5, 25, 5},   {8, 1, 1, 1, 2, 8},
      {0, 1, 1, 1, 2, 0},   {27, 1, 1, 1, 2, 27}, {26, 1, 1, 1, 2, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "byte " << int(c.byte) << " at " << c.row << "," << c.column);
    Screen screen;
    screen.moveTo(c.row, c.column == 81 ? 80 : c.column);
    if (c.column == 81) screen.console.writeByte('.');
    screen.console.writeByte(c.byte);
    EXPECT_EQ(screen.console.cursorRow(), c.rowAfter);
    EXPECT_EQ(screen.console.cursorColumn(), c.columnAfter);
    EXPECT_EQ(screen.console.cell(1, 1), c.cellAt1_1);
  }
}

TEST(ConsoleScreen, TabWritesSpacesAndFormFeedClearsEveryRow) {
  Screen screen;
  screen.console.writeBytes("ab\tc");
  EXPECT_EQ(screen.rowStart(1, 10), "ab      c ");
  screen.moveTo(25, 1);
  screen.console.writeBytes("status\f");
  EXPECT_EQ(screen.row(1), std::string(80, ' '));
  EXPECT_EQ(screen.row(25), std::string(80, ' '));
}

TEST(ConsoleLocate, ChecksEveryArgument) {
  struct Case {
    std::optional<int> row, column, shown, start, stop;
    int error;
  };
  const std::vector<Case> cases = {
      {25, 1, {}, {}, {}, 0}, {24, 80, {}, {}, {}, 0}, {26, 1, {}, {}, {}, 5},
      {0, 1, {}, {}, {}, 5},  {1, 0, {}, {}, {}, 5},   {1, 81, {}, {}, {}, 5},
      {-1, 1, {}, {}, {}, 5}, {256, 1, {}, {}, {}, 5}, {{}, {}, 1, {}, {}, 0},
      {{}, {}, 2, {}, {}, 5}, {{}, {}, {}, 31, 0, 0},  {{}, {}, {}, 32, {}, 5},
      {{}, {}, {}, 0, 32, 5}, {{}, {}, {}, {}, 7, 5},  {{}, {}, {}, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "row " << c.row.value_or(-99) << " column " << c.column.value_or(-99)
                 << " start " << c.start.value_or(-99) << " stop " << c.stop.value_or(-99));
    Screen screen;
    EXPECT_EQ(
        raisedError([&] { screen.console.locate(c.row, c.column, c.shown, c.start, c.stop); }),
        c.error);
  }
}

TEST(ConsoleLocate, PlacesTheCursorAndKeepsItsSettingsWhenThePositionIsRefused) {
  Screen screen;
  screen.moveTo(5, 1);
  screen.console.locate({}, 30, {}, {}, {});
  EXPECT_EQ(screen.console.cursorRow(), 5);
  EXPECT_EQ(screen.console.cursorColumn(), 30);

  EXPECT_EQ(raisedError([&] { screen.console.locate(26, 2, 1, 3, 4); }), 5);
  EXPECT_EQ(screen.console.cursorRow(), 5);
  EXPECT_EQ(screen.console.cursorColumn(), 30);
  EXPECT_TRUE(screen.console.cursorVisible());
  EXPECT_EQ(screen.console.cursorStartLine(), 3);
  EXPECT_EQ(screen.console.cursorStopLine(), 4);

  screen.console.locate({}, {}, 0, 9, {});
  EXPECT_FALSE(screen.console.cursorVisible());
  EXPECT_EQ(screen.console.cursorStopLine(), 9);
}

TEST(ConsoleRedirected, WritesRawBytesWithEveryLineEndAsCrLf) {
  FakeHost host;
  Console console(host);
  ASSERT_TRUE(console.redirected());
  console.writeBytes("ab\rc\nd\x1b\xCD\t\x07\f");
  EXPECT_EQ(console.printColumn(), 6);
  console.lineEnd();
  console.writeBytes(std::string(100, 'x'));
  EXPECT_EQ(console.printColumn(), 100);
  console.writeByte('\n');
  EXPECT_EQ(host.output(), "");
  console.flush();
  EXPECT_EQ(host.output(), "ab\r\nc\r\nd\x1b\xCD\t\x07\f\r\n" + std::string(100, 'x') + "\r\n");
  EXPECT_EQ(console.cell(1, 1), ' ');
}

TEST(ConsoleRedirected, ClearAndLocateWriteNothingAndKeepTheColumn) {
  FakeHost host;
  Console console(host);
  console.writeBytes("abc");
  console.clearScreen();
  console.locate(5, 1, 0, 7, 7);
  EXPECT_EQ(console.printColumn(), 3);
  console.restore();
  EXPECT_EQ(host.output(), "abc");
}

TEST(ConsoleRedirected, OutputIsWrittenInBlocks) {
  CountingHost host;
  Console console(host);
  for (int line = 0; line < 10000; ++line) {
    console.writeBytes("FileArea ");
    console.writeByte('X');
    console.lineEnd();
  }
  console.flush();
  EXPECT_EQ(host.output().size(), 10000u * 12);
  EXPECT_LT(host.writes, 20);
}

TEST(ConsoleEcho, EchoesEveryByteAsATerminalSafeGlyphWhileOn) {
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    FakeHost host;
    host.setUtf8Locale(utf8);
    Console console(asTerminal(host));
    console.writeBytes("off");
    console.togglePrinterEcho();
    EXPECT_TRUE(console.printerEcho());
    console.writeBytes("A\x1b\xC9\t\x07\r");
    console.lineEnd();
    console.writeBytes(std::string(81, 'w'));  // the wrap of a full row is not echoed
    console.flush();
    std::string expected = utf8 ? "A←╔\t\x07\r\n\r\n" : "A<+\t\x07\r\n\r\n";
    EXPECT_EQ(host.errorOutput(), expected + std::string(81, 'w'));
    console.togglePrinterEcho();
    console.writeBytes("after");
    console.flush();
    EXPECT_EQ(host.errorOutput(), expected + std::string(81, 'w'));
  }
}

// The program waits (for a slow input, say) right after a change that came
// too soon after the last drawing: the drawing thread draws it once the screen
// has gone a whole interval without changing.
TEST(ConsoleScreen, AChangeLeftForLaterIsDrawnWhenTheProgramGoesQuiet) {
  Screen screen;
  ASSERT_TRUE(screen.console.startDrawing());
  FakeClock& clock = screen.host.clock;
  screen.console.writeBytes("a");
  screen.host.clearOutput();
  screen.console.writeBytes("b");
  clock.settle();
  EXPECT_EQ(screen.host.output(), "");
  clock.advance(TerminalView::kDrawIntervalMicros - 1);
  clock.settle();
  EXPECT_EQ(screen.host.output(), "") << "drawn before the screen was quiet long enough";
  clock.advance(1);
  clock.settle();
  EXPECT_EQ(screen.host.output(), "b");
  screen.console.restore();
}

TEST(ConsoleRestore, BlanksRow25AndShowsTheCursor) {
  Screen screen;
  screen.moveTo(25, 1);
  screen.console.writeBytes("status");
  screen.moveTo(3, 4);
  screen.console.restore();
  EXPECT_EQ(screen.row(25), std::string(80, ' '));
  EXPECT_TRUE(screen.console.cursorVisible());
  EXPECT_EQ(screen.console.cursorRow(), 3);
  EXPECT_EQ(screen.console.cursorColumn(), 4);
}

}  // namespace
}  // namespace kelpod3
