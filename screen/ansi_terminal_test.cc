#include "screen/ansi_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake/fake_host.h"
#include "screen/console.h"
#include "screen/cp437.h"
#include "screen/scripted_writes_testing.h"
#include "screen/terminal_emulator_testing.h"

namespace kelpod3 {
namespace {

// The bytes of one drawing that sends `cells`: line wrap is off while it draws.
std::string drawing(const std::string& cells) {
  return "\x1b[?7l" + cells + "\x1b[?7h";
}

std::string glyphFor(unsigned char byte, bool utf8) {
  return utf8 ? std::string(glyphUtf8(byte)) : std::string(1, glyphAscii(byte));
}

ScreenCells everyByte() {
  ScreenCells cells;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      cells[row][column] = static_cast<unsigned char>((row * kScreenColumns + column) % 256);
    }
  }
  return cells;
}

FakeHost& asTerminal(FakeHost& host, bool utf8 = true) {
  host.terminal.setTerminal(StdStream::Output, true);
  host.terminal.setUtf8Locale(utf8);
  return host;
}

struct DrawnConsole {
  FakeHost host;
  StreamWait wait;
  Console console{asTerminal(host), wait};

  TerminalEmulator drawn() {
    console.flush();
    TerminalEmulator terminal(25, 80, true);
    terminal.feed(host.terminal.output());
    return terminal;
  }
};

TEST(AnsiTerminal, DrawsEveryByteAsItsGlyphAndOnlyPlainCharacters) {
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    FakeHost host;
    StreamWait wait;
    AnsiTerminal view(asTerminal(host, utf8), wait);
    ScreenCells cells = everyByte();
    view.changed(cells, ScreenCursor{});
    TerminalEmulator terminal(25, 80, utf8);
    terminal.feed(host.terminal.output());
    EXPECT_EQ(terminal.clears, 1);
    EXPECT_FALSE(terminal.cursorShown);
    EXPECT_TRUE(terminal.wrap);  // off only while a drawing draws
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(terminal.glyph(row, column), glyphFor(cells[row - 1][column - 1], utf8))
            << row << "," << column;
      }
    }
  }
}

TEST(AnsiTerminal, GlyphTablesFollowTheCodePage) {
  EXPECT_EQ(glyphUtf8(0), " ");
  EXPECT_EQ(glyphUtf8(1), "☺");
  EXPECT_EQ(glyphUtf8(0x1B), "←");
  EXPECT_EQ(glyphUtf8('A'), "A");
  EXPECT_EQ(glyphUtf8(0x7F), "⌂");
  EXPECT_EQ(glyphUtf8(0x80), "Ç");
  EXPECT_EQ(std::string(glyphUtf8(201)) + std::string(glyphUtf8(205)) +
                std::string(glyphUtf8(187)) + std::string(glyphUtf8(186)) +
                std::string(glyphUtf8(200)) + std::string(glyphUtf8(188)),
            "╔═╗║╚╝");
  EXPECT_EQ(glyphUtf8(0xE1), "ß");
  EXPECT_EQ(glyphUtf8(0xFF), "\u00A0");
  std::string boxAscii;
  for (int byte : {201, 205, 187, 186, 200, 188, 196, 179, 0x82, 0xB1, 0xE3, 0xFF}) {
    boxAscii += glyphAscii(static_cast<unsigned char>(byte));
  }
  EXPECT_EQ(boxAscii, "+=+|++-|e#? ");
}

TEST(AnsiTerminal, PrintedTextNeverDrivesTheTerminal) {
  DrawnConsole screen;
  screen.console.writeBytes(
      "\x1b[31mred\x1b]0;title\a\x9b"
      "2J\x0e");
  TerminalEmulator terminal = screen.drawn();
  EXPECT_EQ(screen.host.terminal.output().find("\x1b[31m"), std::string::npos);
  EXPECT_EQ(screen.host.terminal.output().find("\x1b]"), std::string::npos);
  EXPECT_EQ(terminal.glyph(1, 1), "←");
  EXPECT_EQ(terminal.glyph(1, 3), "3");
  EXPECT_EQ(terminal.glyph(1, 18), "¢");  // 0x9B
  EXPECT_EQ(terminal.glyph(1, 21), "♫");  // 0x0E
  EXPECT_EQ(terminal.bells, 1);           // the 7 in the text rings, as on the screen
}

// A redraw of every cell would look the same: what is pinned is the cost.
TEST(AnsiTerminalCostTest, SendsOnlyTheCellsThatChanged) {
  DrawnConsole screen;
  screen.console.writeBytes("title");
  screen.drawn();
  screen.host.terminal.clearOutput();

  screen.console.locate(3, 5, {}, {}, {});
  screen.console.writeBytes("X");
  screen.console.locate(4, 1, {}, {}, {});
  screen.console.writeBytes("ab");
  screen.console.locate(1, 1, {}, {}, {});
  screen.console.writeBytes("tIt");  // only the second cell differs
  screen.console.flush();
  EXPECT_EQ(screen.host.terminal.output(), drawing("\x1b[1;2HI\x1b[3;5HX\x1b[4;1Hab"));

  screen.host.terminal.clearOutput();
  screen.console.flush();
  EXPECT_EQ(screen.host.terminal.output(), "");
}

TEST(AnsiTerminal, DrawsAtMostOncePerIntervalAndAQuietScreenAfterAnInterval) {
  FakeHost host;
  StreamWait wait;
  AnsiTerminal view(asTerminal(host), wait);
  ScreenCells cells;
  for (auto& row : cells) row.fill(' ');
  auto change = [&](int column, char byte) {
    cells[0][column - 1] = static_cast<unsigned char>(byte);
    view.changed(cells, ScreenCursor{});
  };
  change(1, 'a');
  EXPECT_NE(host.terminal.output(), "");  // the first change clears and draws at once
  host.terminal.clearOutput();

  change(2, 'b');
  view.drawIfQuiet(cells, ScreenCursor{});
  EXPECT_EQ(host.terminal.output(), "");
  host.clock.advance(DrawPace::kIntervalMicros);
  view.drawIfQuiet(cells, ScreenCursor{});
  EXPECT_EQ(host.terminal.output(), drawing("b"));

  host.terminal.clearOutput();
  change(3, 'c');
  EXPECT_EQ(host.terminal.output(), "");
  host.clock.advance(DrawPace::kIntervalMicros);
  change(4, 'd');
  EXPECT_EQ(host.terminal.output(), drawing("cd"));

  host.terminal.clearOutput();
  change(5, 'e');
  host.clock.advance(DrawPace::kIntervalMicros - 1);
  change(6, 'f');
  host.clock.advance(1);
  view.drawIfQuiet(cells, ScreenCursor{});  // the last change is still new
  EXPECT_EQ(host.terminal.output(), "");
  view.flush(cells, ScreenCursor{});
  EXPECT_EQ(host.terminal.output(), drawing("ef"));
}

TEST(AnsiTerminal, NothingIsSentBeforeTheFirstChange) {
  DrawnConsole screen;
  screen.console.flush();
  screen.console.restore();
  EXPECT_EQ(screen.host.terminal.output(), "");
}

TEST(AnsiTerminal, ASmallTerminalShowsTheLeftColumnsAndTheRowsUpToThePrintPosition) {
  struct Case {
    int cursorRow;
    int firstRow;  // the row of the cells shown on the terminal's row 1
  };
  for (const Case& c : {Case{1, 1}, Case{10, 1}, Case{11, 2}, Case{25, 16}}) {
    SCOPED_TRACE(c.cursorRow);
    FakeHost host;
    StreamWait wait;
    host.terminal.setSize({40, 10});
    AnsiTerminal view(asTerminal(host), wait);
    ScreenCells cells = everyByte();
    view.changed(cells, ScreenCursor{c.cursorRow, 81, true});
    TerminalEmulator small(10, 40, true);
    small.feed(host.terminal.output());
    for (int row = 1; row <= 10; ++row) {
      for (int column = 1; column <= 40; ++column) {
        ASSERT_EQ(small.glyph(row, column), glyphFor(cells[c.firstRow + row - 2][column - 1], true))
            << row << "," << column;
      }
    }
    EXPECT_EQ(small.row, c.cursorRow - c.firstRow + 1);
    EXPECT_EQ(small.column, 40);  // as near its place as the terminal allows
  }
}

TEST(AnsiTerminal, ShowsTheTopLeftOfALargeTerminalAndRedrawsWhenTheSizeChanges) {
  FakeHost host;
  StreamWait wait;
  host.terminal.setSize({40, 10});
  AnsiTerminal view(asTerminal(host), wait);
  ScreenCells cells = everyByte();
  view.changed(cells, ScreenCursor{25, 1, false});

  host.terminal.clearOutput();
  host.terminal.setSize({100, 30});
  view.flush(cells, ScreenCursor{25, 1, false});
  TerminalEmulator large(30, 100, true);
  large.feed(host.terminal.output());
  EXPECT_EQ(large.clears, 1);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(large.glyph(row, column), glyphFor(cells[row - 1][column - 1], true));
    }
  }
  EXPECT_EQ(large.glyph(26, 1), " ");
  EXPECT_EQ(large.glyph(1, 81), " ");
}

TEST(AnsiTerminal, TheCursorFollowsThePrintPositionWhileShown) {
  DrawnConsole screen;
  screen.console.locate(3, 7, 1, {}, {});
  TerminalEmulator terminal = screen.drawn();
  EXPECT_TRUE(terminal.cursorShown);
  EXPECT_EQ(terminal.row, 3);
  EXPECT_EQ(terminal.column, 7);

  screen.console.locate(5, 80, {}, {}, {});
  screen.console.writeBytes("z");  // a full row shows its cursor on column 80
  terminal = screen.drawn();
  EXPECT_EQ(terminal.row, 5);
  EXPECT_EQ(terminal.column, 80);

  screen.console.locate({}, {}, 0, {}, {});
  terminal = screen.drawn();
  EXPECT_FALSE(terminal.cursorShown);
}

// Wherever the print position is, the cursor ends below the text, so that the
// shell's prompt never lands on a row of the screen.
TEST(AnsiTerminal, RestoreLeavesTheCursorBelowEveryRowOfTextAndTheTerminalAsItWas) {
  struct Case {
    std::string text;  // written from row 1, column 1
    int printRow;      // the print position is then moved there
    int row;           // where the cursor ends, column 1
  };
  for (const Case& c : {Case{"done\r", 0, 2}, Case{"*Break*", 0, 2}, Case{"line\rnext", 0, 3},
                        Case{"a\r\r\r\rlast", 2, 6}, Case{"\f", 0, 1}}) {
    SCOPED_TRACE(c.text);
    DrawnConsole screen;
    screen.console.locate(25, 1, {}, {}, {});
    screen.console.writeBytes("status");  // row 25 is blanked at the end
    screen.console.locate(1, 1, {}, {}, {});
    screen.console.writeBytes(c.text);
    if (c.printRow != 0) screen.console.locate(c.printRow, 1, {}, {}, {});
    screen.console.restore();
    TerminalEmulator terminal(25, 80, true);
    terminal.feed(screen.host.terminal.output());
    EXPECT_EQ(terminal.row, c.row);
    EXPECT_EQ(terminal.column, 1);
    EXPECT_TRUE(terminal.cursorShown);
    EXPECT_TRUE(terminal.wrap);
    EXPECT_EQ(terminal.glyph(25, 1), " ");
    EXPECT_TRUE(screen.host.terminal.output().ends_with("\x1b[0m\x1b[?7h\x1b[?25h"));
  }
}

// Text on the terminal's last row: a line end scrolls it up to leave a row
// below it.
TEST(AnsiTerminal, RestoreScrollsALowTerminalWhoseLastRowShowsText) {
  FakeHost host;
  StreamWait wait;
  host.terminal.setSize({80, 10});
  Console console(asTerminal(host), wait);
  console.locate(10, 1, {}, {}, {});
  console.writeBytes("bottom");
  console.restore();
  TerminalEmulator terminal(10, 80, true);
  terminal.feed(host.terminal.output());
  EXPECT_EQ(terminal.row, 10);
  EXPECT_EQ(terminal.column, 1);
  EXPECT_EQ(terminal.text(9), "bottom");
  EXPECT_EQ(terminal.text(10), "");
}

// The rows the terminal showed before the first drawing go into its
// scrollback: every row down to the one its cursor stands on (after a
// command, the empty row below it), and no row beneath.
TEST(AnsiTerminal, TheFirstDrawingKeepsWhatTheTerminalShowedInItsScrollback) {
  for (int earlier : {0, 3, 24, 40}) {
    SCOPED_TRACE(earlier);
    TerminalEmulator terminal(25, 80, true);
    for (int line = 1; line <= earlier; ++line) {
      terminal.feed("earlier " + std::to_string(line) + "\r\n");
    }
    terminal.scrollback.clear();
    std::vector<std::string> expected;
    for (int row = 1; row <= terminal.row; ++row) expected.push_back(terminal.text(row));
    DrawnConsole screen;
    screen.console.writeBytes("title");
    screen.console.flush();
    terminal.feed(screen.host.terminal.output());
    EXPECT_EQ(terminal.scrollback, expected);
    EXPECT_EQ(terminal.text(1), "title");
    for (int row = 2; row <= 25; ++row) ASSERT_EQ(terminal.text(row), "") << row;

    screen.host.terminal.clearOutput();
    screen.console.clearScreen();
    screen.console.writeBytes("again");
    screen.console.flush();
    terminal.feed(screen.host.terminal.output());
    EXPECT_EQ(terminal.scrollback, expected) << "a later clear scrolled the terminal";
  }
}

// The mark of a pause covers the terminal's last row of cells while the run
// is paused; the cells are as the model has them again once it goes on.
TEST(AnsiTerminal, APauseShowsItsMarkOverTheLastRowAndTakesItAwayAfter) {
  struct Case {
    TerminalSize size;
    std::string mark;
  };
  const std::string mark(AnsiTerminal::kPauseMark);
  for (const Case& c :
       {Case{{80, 25}, mark}, Case{{100, 40}, mark}, Case{{20, 10}, mark.substr(0, 20)}}) {
    SCOPED_TRACE(c.size.rows);
    FakeHost host;
    StreamWait wait;
    host.terminal.setSize(c.size);
    Console console(asTerminal(host), wait);
    const int lastRow = std::min(c.size.rows, 25);
    console.locate(lastRow, 1, {}, {}, {});
    console.writeBytes("below the mark, and on");
    console.locate(1, 1, {}, {}, {});
    console.writeBytes("title");
    console.flush();
    TerminalEmulator terminal(c.size.rows, c.size.columns, true);
    terminal.feed(host.terminal.output());
    const std::string modelRow = terminal.text(lastRow);

    host.terminal.clearOutput();
    console.showPaused(true);
    terminal.feed(host.terminal.output());
    EXPECT_EQ(terminal.text(lastRow), c.mark);
    EXPECT_EQ(terminal.text(1), "title");
    EXPECT_EQ(console.cell(lastRow, 1), 'b') << "the mark changed the model";
    EXPECT_FALSE(terminal.cursorShown);

    host.terminal.clearOutput();
    console.showPaused(false);
    terminal.feed(host.terminal.output());
    EXPECT_EQ(terminal.text(lastRow), modelRow);
  }
}

// After the terminal was used by others (a stop of the process) the whole
// screen is drawn anew on a cleared terminal.
TEST(AnsiTerminal, RedrawAllClearsTheTerminalAndDrawsEveryCell) {
  FakeHost host;
  StreamWait wait;
  AnsiTerminal view(asTerminal(host), wait);
  const ScreenCells cells = everyByte();
  view.changed(cells, ScreenCursor{});
  TerminalEmulator terminal(25, 80, true);
  terminal.feed(host.terminal.output());
  terminal.feed("\x1b[24;1H[1]+  Stopped\r\n$ fg\r\n");
  host.terminal.clearOutput();
  view.redrawAll();
  view.flush(cells, ScreenCursor{});
  terminal.feed(host.terminal.output());
  EXPECT_EQ(terminal.clears, 2);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(terminal.glyph(row, column), glyphFor(cells[row - 1][column - 1], true))
          << row << "," << column;
    }
  }
}

// A drawing whose bytes were given up or lost did not show its cells: the
// next drawing clears the terminal and draws every cell again. The rest of a
// drawing that a signal cut short goes out first with the next one, which
// then sends only its own change.
TEST(AnsiTerminal, TheDrawingAfterAFailedOneShowsTheWholeScreen) {
  struct Case {
    HostStatus status;
    std::size_t taken;  // of the failing drawing, cut within a sequence
    int clears;
  };
  for (const Case& c : {Case{HostStatus::IoError, 0, 2}, Case{HostStatus::NoSpace, 7, 2},
                        Case{HostStatus::BrokenPipe, 9, 2}, Case{HostStatus::Stalled, 0, 2},
                        Case{HostStatus::Interrupted, 7, 1}, Case{HostStatus::Interrupted, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.status) << " after " << c.taken);
    FakeHost fake;
    ScriptedWrites writes(asTerminal(fake).terminal);
    Host host{fake.files, writes, fake.signals, fake.clock, fake.environment};
    StreamWait wait;
    AnsiTerminal view(host, wait);
    ScreenCells cells;
    for (auto& row : cells) row.fill(' ');
    auto drawRow = [&](int row, std::string_view text) {
      std::copy(text.begin(), text.end(), cells[row - 1].begin());
      view.flush(cells, ScreenCursor{});
    };
    auto change = [&](int row, std::string_view text) {
      std::copy(text.begin(), text.end(), cells[row - 1].begin());
      view.changed(cells, ScreenCursor{});
      view.flush(cells, ScreenCursor{});
    };
    change(1, "title");
    writes.script(StdStream::Output, {{c.status, c.taken}});
    change(2, "second");
    drawRow(3, "");  // nothing changed: a drawing is sent only for a change
    change(3, "third");
    TerminalEmulator terminal(25, 80, true);
    terminal.feed(writes.taken(StdStream::Output));
    EXPECT_EQ(terminal.text(1), "title");
    EXPECT_EQ(terminal.text(2), "second");
    EXPECT_EQ(terminal.text(3), "third");
    EXPECT_EQ(terminal.clears, c.clears);
    EXPECT_FALSE(terminal.cursorShown);
    EXPECT_TRUE(terminal.wrap);
  }
}

}  // namespace
}  // namespace kelpod3
