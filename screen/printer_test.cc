/*
 * Checks where printed items and tab stops land, on a drawn console, a redirected one and a
 * channel. Each test builds a Printing, which joins the printer to a fake host with one channel
 * open for output and one for input, and then compares cursor, cells, print column or file bytes
 * with values worked out by hand. The tables build a new Printing for each case, so no case sees
 * the position or files of another.
 */
#include "screen/printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "errors/raised_error_testing.h"
#include "fake/fake_host.h"

namespace kelpod3 {
namespace {

constexpr PrintTarget kConsole = PrintTarget::console();
// Channel 2 is the one that Printing opens for output.
constexpr PrintTarget kFile = PrintTarget::channel(2);

// An 80-column row between two edge bytes. Built in place: "\xBA" +
// std::string(78, ' ') sets off a false -Wrestrict in GCC 12 (Release).
std::string framedRow(char left, char fill, char right) {
  std::string row(80, fill);
  row.front() = left;
  row.back() = right;
  return row;
}

// Returns the host so that it can run inside the initializer of the console: the kind of standard
// output is then set before the console is constructed.
FakeHost& prepared(FakeHost& host, bool terminal) {
  host.terminal.setTerminal(StdStream::Output, terminal);
  host.files.addFile("/IN.TXT", "input\r\n");
  return host;
}

// The printer with a console (drawn on a terminal, or redirected), channel
// 2 open for output on C:\OUT.TXT and channel 1 open for input.
struct Printing {
  explicit Printing(bool terminal = true) : console(prepared(host, terminal), wait) {
    channels.openInput(1, "C:\\IN.TXT");
    channels.openOutput(2, "C:\\OUT.TXT");
  }

  // The print column counted from 0, on the console or channel 2.
  int column(PrintTarget target) {
    if (target.isConsole()) return console.printColumn();
    return channels.printColumn(2);
  }
  // Brings the print position of the first line to `printColumn`.
  void startAt(PrintTarget target, int printColumn) {
    // On the console the cursor is placed without printing; on a channel the position can only be
    // reached by writing, so the x bytes also appear in the expected file contents.
    if (target.isConsole()) {
      console.locate(1, printColumn + 1, {}, {}, {});
    } else {
      printer.printText(target, Text(std::string(static_cast<std::size_t>(printColumn), 'x')));
    }
  }
  // Closes every channel before reading, so a test must print and ask for the channel's column
  // before it calls this. "(none)" tells a file that does not exist from an empty one.
  std::string file() {
    channels.closeAll();
    return host.files.contents("/OUT.TXT").value_or("(none)");
  }
  std::string row(int number) const {
    std::string bytes;
    for (int at = 1; at <= 80; ++at) bytes += static_cast<char>(console.cell(number, at));
    return bytes;
  }

  // The order of these members matters: the console is constructed from host and wait, the
  // channels from the same two, and the printer keeps references to the console and the channels.
  FakeHost host;
  StreamWait wait;
  Console console;
  Channels channels{host, wait};
  Printer printer{console, channels};
};

TEST(PrinterFitRule, AnItemThatDoesNotFitStartsOnTheNextRow) {
  struct Case {
    int startColumn;
    std::function<void(Printer&)> print;
    // Counted from 1, so column 81 means a full row whose cursor has not yet moved to the next
    // one.
    int row, column;  // the cursor afterwards
  };
  // The cases sit on both sides of the limit: from column 75 five bytes fill the row exactly (5 >
  // 80 - 75 is false), while the six of " 1234 " start row 2 and leave the cursor at column 7. The
  // 100 bytes from column 0 get no line end first; they run over into row 2 and end at column 21.
  const std::vector<Case> cases = {
      {77, [](Printer& p) { p.printText(kConsole, "abcde"); }, 2, 6},
      {75, [](Printer& p) { p.printText(kConsole, "abcde"); }, 1, 81},
      {0, [](Printer& p) { p.printText(kConsole, Text(std::string(100, 'l'))); }, 2, 21},
      {79, [](Printer& p) { p.printText(kConsole, ""); }, 1, 80},
      {80, [](Printer& p) { p.printText(kConsole, ""); }, 1, 81},
      {75, [](Printer& p) { p.printInteger(kConsole, 1234); }, 2, 7},  // " 1234 " is 6 bytes
      {74, [](Printer& p) { p.printInteger(kConsole, 1234); }, 1, 81},
      {74, [](Printer& p) { p.printNumber(kConsole, 12.5f); }, 1, 81},
      {75, [](Printer& p) { p.printNumber(kConsole, -0.05f); }, 1, 81},  // "-.05 " is 5
      {76, [](Printer& p) { p.printNumber(kConsole, -0.05f); }, 2, 6},
      {79, [](Printer& p) { p.printLine(kConsole, ""); }, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "from column " << c.startColumn << " to " << c.row << "," << c.column);
    Printing printing;
    // Print column 80 is a full row, so it is reached by writing a byte into the last place rather
    // than by placing the cursor.
    if (c.startColumn == 80) {
      printing.startAt(kConsole, 79);
      printing.console.writeByte('x');
    } else {
      printing.startAt(kConsole, c.startColumn);
    }
    c.print(printing.printer);
    EXPECT_EQ(printing.console.cursorRow(), c.row);
    EXPECT_EQ(printing.console.cursorColumn(), c.column);
  }
}

// The first row is built from items of 1, 78 and 1 bytes, each of which just fits. The line end
// after a full row must move down one row only, or the second frame row would land on row 3. In
// row 3, " 0 " and the 11 bytes of the text fill 14 places, and the 15th is a blank cell.
TEST(PrinterFitRule, EightyCharacterLinesTakeOneRowEach) {
  Printing printing;
  printing.printer.printText(kConsole, "\xC9");
  printing.printer.printText(kConsole, Text(std::string(78, '\xCD')));
  printing.printer.printLine(kConsole, "\xBB");
  printing.printer.printLine(kConsole, Text(framedRow('\xBA', ' ', '\xBA')));
  printing.printer.printInteger(kConsole, 0);
  printing.printer.printLine(kConsole, "File areas.");
  EXPECT_EQ(printing.row(1), framedRow('\xC9', '\xCD', '\xBB'));
  EXPECT_EQ(printing.row(2), framedRow('\xBA', ' ', '\xBA'));
  EXPECT_EQ(printing.row(3).substr(0, 15), " 0 File areas. ");
  EXPECT_EQ(printing.console.cursorRow(), 4);
  EXPECT_EQ(printing.console.cursorColumn(), 1);
}

TEST(PrinterTabTo, MovesToTheColumnModuloTheWidthWithALineEndWhenPast) {
  struct Case {
    int startColumn;
    std::int16_t n;
    bool lineEnd;
    int column;  // the print column afterwards
  };
  // Valid for both widths, as the wanted column stays below 80. From 6 to column 5 the wanted
  // position is 4, so a line end comes first and then four spaces; 1, 0 and -7 all mean position
  // 0.
  const std::vector<Case> common = {
      {0, 5, false, 4}, {4, 5, false, 4}, {6, 5, true, 4},   {0, 1, false, 0}, {3, 1, true, 0},
      {0, 0, false, 0}, {3, 0, true, 0},  {0, -7, false, 0}, {3, -7, true, 0}, {10, 78, false, 77},
  };
  // 81 wraps to 80 % 80 = 0, which is behind a start at 3 and so needs a line end.
  const std::vector<Case> console = {{0, 81, false, 0}, {3, 81, true, 0}, {0, 85, false, 4}};
  // The width here is 255: 81 stays at position 80, 256 gives 255 % 255 = 0 and 260 gives 259 %
  // 255 = 4.
  const std::vector<Case> channel = {{0, 81, false, 80},
                                     {0, 256, false, 0},
                                     {3, 256, true, 0},
                                     {0, 260, false, 4},
                                     {100, 255, false, 254}};
  for (PrintTarget target : {kConsole, kFile}) {
    std::vector<Case> cases = common;
    for (const Case& c : target.isConsole() ? console : channel) cases.push_back(c);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (target.isConsole() ? "console" : "channel") << " tabTo "
                                      << c.n << " from " << c.startColumn);
      Printing printing;
      printing.startAt(target, c.startColumn);
      printing.printer.tabTo(target, c.n);
      EXPECT_EQ(printing.column(target), c.column);
      if (target.isConsole()) {
        EXPECT_EQ(printing.console.cursorRow(), c.lineEnd ? 2 : 1);
      } else {
        // The spaces are counted from the start column, or from 0 after a line end. The column is
        // checked before this, since file() closes the channel.
        EXPECT_EQ(
            printing.file(),
            std::string(static_cast<std::size_t>(c.startColumn), 'x') + (c.lineEnd ? "\r\n" : "") +
                std::string(static_cast<std::size_t>(c.column - (c.lineEnd ? 0 : c.startColumn)),
                            ' '));
      }
    }
  }
}

// The column of a channel wraps at 256, though its tab width is 255. After 300 bytes it is 44, so
// tabTo 50 adds 49 - 44 = 5 spaces; then only c, d and e count, giving 52. The CR in the next text
// sets it to 0, and "gh" makes it 2. No line end is put into the long texts.
TEST(PrinterChannel, WritesLinesWholeAndCountsTheColumnByTheByteRules) {
  Printing printing;
  printing.printer.printLine(kFile, Text(std::string(300, 'a')));
  printing.printer.printText(kFile, Text(std::string(300, 'b')));
  EXPECT_EQ(printing.column(kFile), 300 % 256);
  printing.printer.tabTo(kFile, 50);
  printing.printer.printText(kFile, "c\nd\te\x01");  // LF, tab and other controls do not count
  EXPECT_EQ(printing.column(kFile), 52);
  printing.printer.printText(kFile, "f\rgh");
  EXPECT_EQ(printing.column(kFile), 2);
  printing.printer.printInteger(kFile, -5);
  printing.printer.printNumber(kFile, 0.1f);
  printing.printer.printLine(kFile, "");
  EXPECT_EQ(printing.column(kFile), 0);
  EXPECT_EQ(printing.file(), std::string(300, 'a') + "\r\n" + std::string(300, 'b') +
                                 "     c\nd\te\x01" + "f\rgh-5  .1 \r\n");
}

// Texts of every length and mix of bytes, a CR anywhere in them: the column
// is the count of bytes from 32 up since the last CR, modulo 256.
TEST(PrinterChannel, CountsTheColumnOfAnyTextByteByByte) {
  Printing printing;
  // A fixed seed gives the same texts on every run.
  std::uint32_t seed = 12345;
  auto nextByte = [&seed] {
    seed = seed * 1103515245u + 12345u;
    const unsigned pick = (seed >> 16) % 16;
    // CR, LF and byte 7 each get one pick in 16, so that they turn up often; the other picks take
    // whatever byte the seed holds, which may be a control byte too.
    return static_cast<char>(pick == 0 ? '\r' : pick == 1 ? '\n' : pick == 2 ? 7 : (seed >> 8));
  };
  // Carried over from text to text, as the channel's column is; it is not set back for each
  // length.
  unsigned expected = 0;
  for (std::size_t length = 0; length < 300; ++length) {
    std::string bytes;
    // Every third length holds no control byte at all, so long plain runs are covered as well as
    // mixed ones.
    for (std::size_t i = 0; i < length; ++i) bytes += length % 3 == 0 ? 'a' : nextByte();
    for (const char c : bytes) {
      // Without the cast, bytes from 128 up could be negative and would not count as 32 or more.
      const auto byte = static_cast<unsigned char>(c);
      expected = byte == '\r' ? 0 : (expected + (byte >= 32 ? 1 : 0)) % 256;
    }
    printing.printer.printText(kFile, Text(bytes));
    ASSERT_EQ(printing.column(kFile), static_cast<int>(expected)) << "after a text of " << length;
  }
}

TEST(PrinterChannel, ALineFeedIsOneByteInAFileAndALineEndOnTheScreen) {
  Printing printing;
  printing.printer.printText(kFile, "a\nb");
  printing.printer.printText(kConsole, "a\nb");
  EXPECT_EQ(printing.file(), "a\nb");
  EXPECT_EQ(printing.console.cell(1, 1), 'a');
  EXPECT_EQ(printing.console.cell(2, 1), 'b');
  EXPECT_EQ(printing.console.cursorColumn(), 2);
}

TEST(PrinterChannel, EveryOperationChecksTheTargetBeforeWriting) {
  const std::vector<std::function<void(Printer&, PrintTarget)>> operations = {
      [](Printer& p, PrintTarget t) { p.printText(t, "text"); },
      [](Printer& p, PrintTarget t) { p.printLine(t, ""); },
      [](Printer& p, PrintTarget t) { p.printInteger(t, 53); },
      [](Printer& p, PrintTarget t) { p.printNumber(t, 1.5f); },
      [](Printer& p, PrintTarget t) { p.tabTo(t, 9); },
  };
  struct Case {
    std::int16_t channel;
    int error;
  };
  // 6 was never opened and 3 is closed again below; 0, -1 and 256 lie outside the range of channel
  // numbers. Channel 1 is open, but for input, hence 54.
  const std::vector<Case> cases = {{6, 52}, {0, 52}, {-1, 52}, {256, 52}, {1, 54}, {3, 52}};
  for (std::size_t operation = 0; operation < operations.size(); ++operation) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "operation " << operation << " on channel " << c.channel);
      Printing printing;
      printing.channels.openOutput(3, "C:\\CLOSED.TXT");
      printing.channels.closeChannel(3);
      EXPECT_EQ(raisedError([&] {
                  operations[operation](printing.printer, PrintTarget::channel(c.channel));
                }),
                c.error);
      // No operation may leave a byte behind, neither in the file of the open channel 2 nor in
      // those of channels 1 and 3.
      EXPECT_EQ(printing.file(), "");
      EXPECT_EQ(printing.host.files.contents("/IN.TXT"), "input\r\n");
      EXPECT_EQ(printing.host.files.contents("/CLOSED.TXT"), "");
    }
  }
}

TEST(PrinterChannel, ARefusedWriteLeavesTheColumnAtTheBytesThatReachedTheChannel) {
  Printing printing;
  printing.printer.printText(kFile, Text(std::string(100, 'x')));
  printing.host.faultyFiles.faults.write = {HostStatus::AccessDenied, 0};
  EXPECT_EQ(raisedError([&] { printing.printer.printText(kFile, Text(std::string(500, 'y'))); }),
            75);
  // The 100 x and the first 412 y make the 512 bytes that count, which gives 0. Counting all 600
  // would give 88, and counting none of the y would give 100.
  EXPECT_EQ(printing.column(kFile), 512 % 256);
}

TEST(PrinterRedirected, KeepsTheWidthOf80AndCountsBytesSinceTheLineEnd) {
  Printing printing(false);
  printing.printer.printText(kConsole, Text(std::string(78, 'a')));
  printing.printer.printText(kConsole, "bcd");  // 3 > 80 - 78
  printing.printer.printLine(kConsole, "");
  printing.printer.printText(kConsole, Text(std::string(100, 'e')));  // nothing wraps
  // At column 100 even an empty text does not fit (0 > 80 - 100), so this print ends the line and
  // tabTo starts from column 0, adding only its four spaces.
  printing.printer.printText(kConsole, "");
  printing.printer.tabTo(kConsole, 5);  // column 100 is past column 4
  printing.printer.printLine(kConsole, "f");
  printing.printer.printText(kConsole, Text(std::string(100, 'e')));
  // Again past the width, so the line ends before the g; tabTo then adds one space to go from
  // position 1 to 2.
  printing.printer.printText(kConsole, "g");
  printing.printer.tabTo(kConsole, 3);
  // Redirected output is kept in blocks, so it must be flushed before the host's output is
  // compared.
  printing.console.flush();
  EXPECT_EQ(printing.host.terminal.output(), std::string(78, 'a') + "\r\nbcd\r\n" +
                                                 std::string(100, 'e') + "\r\n    f\r\n" +
                                                 std::string(100, 'e') + "\r\ng ");
}

}  // namespace
}  // namespace kelpod3
