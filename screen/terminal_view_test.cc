#include "screen/terminal_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "fake/fake_host.h"
#include "screen/console.h"
#include "screen/cp437.h"

namespace kelpod3 {
namespace {

// A terminal that understands exactly the sequences a drawing may hold:
// cursor position, clear, cursor shown or hidden, line wrap on or off,
// attributes reset, bell, CR and LF. Anything else fails the test, so a byte
// of printed text that reached it as a control would be caught.
class Terminal {
 public:
  Terminal(int rows, int columns, bool utf8)
      : rows_(rows),
        columns_(columns),
        utf8_(utf8),
        cells_(rows, std::vector<std::string>(columns, " ")) {}

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      unsigned char byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B) {
        i = sequence(bytes, i + 1);
      } else if (byte == '\a') {
        ++bells;
        ++i;
      } else if (byte == '\r') {
        column = 1;
        ++i;
      } else if (byte == '\n') {
        lineFeed();
        ++i;
      } else if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !utf8_)) {
        ADD_FAILURE() << "control or non-ASCII byte " << int(byte);
        ++i;
      } else {
        std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        put(bytes.substr(i, length));
        i += length;
      }
    }
  }

  const std::string& glyph(int atRow, int atColumn) const {
    return cells_[atRow - 1][atColumn - 1];
  }

  // A row as text, without its trailing blanks.
  std::string text(int atRow) const { return trimmed(cells_[atRow - 1]); }

  int row = 1;
  int column = 1;
  bool cursorShown = true;
  bool wrap = true;
  int bells = 0;
  int clears = 0;
  std::vector<std::string> scrollback;  // rows scrolled off the top, oldest first

 private:
  static std::string trimmed(const std::vector<std::string>& line) {
    std::string text;
    for (const std::string& glyph : line) text += glyph;
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // On the last row a line feed scrolls the rows up into the scrollback.
  void lineFeed() {
    if (row < rows_) {
      ++row;
      return;
    }
    scrollback.push_back(trimmed(cells_.front()));
    cells_.erase(cells_.begin());
    cells_.emplace_back(columns_, " ");
  }

  std::size_t sequence(std::string_view bytes, std::size_t i) {
    if (i >= bytes.size() || bytes[i] != '[') {
      ADD_FAILURE() << "escape not followed by [";
      return i;
    }
    ++i;
    bool privateMode = i < bytes.size() && bytes[i] == '?';
    if (privateMode) ++i;
    std::vector<int> numbers{0};
    while (i < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';')) {
      if (bytes[i] == ';') {
        numbers.push_back(0);
      } else {
        numbers.back() = numbers.back() * 10 + (bytes[i] - '0');
      }
      ++i;
    }
    char final = i < bytes.size() ? bytes[i] : '\0';
    if (privateMode && (final == 'h' || final == 'l') && numbers == std::vector<int>{25}) {
      cursorShown = final == 'h';
    } else if (privateMode && (final == 'h' || final == 'l') && numbers == std::vector<int>{7}) {
      wrap = final == 'h';
    } else if (!privateMode && final == 'H' && numbers.size() <= 2) {
      row = std::clamp(numbers[0], 1, rows_);
      column = std::clamp(numbers.size() == 2 ? numbers[1] : 1, 1, columns_);
    } else if (!privateMode && final == 'J' && numbers == std::vector<int>{2}) {
      for (auto& line : cells_) line.assign(columns_, " ");
      ++clears;
    } else if (!privateMode && final == 'm' && numbers == std::vector<int>{0}) {
    } else {
      ADD_FAILURE() << "unexpected sequence ending in " << final;
    }
    return i + 1;
  }

  void put(std::string_view glyph) {
    cells_[row - 1][column - 1] = std::string(glyph);
    if (column < columns_) {
      ++column;
    } else if (wrap) {
      ADD_FAILURE() << "a glyph in the last column with line wrap on";
    }
  }

  int rows_;
  int columns_;
  bool utf8_;
  std::vector<std::vector<std::string>> cells_;
};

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

  Terminal drawn() {
    console.flush();
    Terminal terminal(25, 80, true);
    terminal.feed(host.terminal.output());
    return terminal;
  }
};

TEST(TerminalView, DrawsEveryByteAsItsGlyphAndOnlyPlainCharacters) {
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    FakeHost host;
    StreamWait wait;
    TerminalView view(asTerminal(host, utf8), wait);
    ScreenCells cells = everyByte();
    view.changed(cells, ScreenCursor{});
    Terminal terminal(25, 80, utf8);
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

TEST(TerminalView, GlyphTablesFollowTheCodePage) {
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

TEST(TerminalView, PrintedTextNeverDrivesTheTerminal) {
  DrawnConsole screen;
  screen.console.writeBytes(
      "\x1b[31mred\x1b]0;title\a\x9b"
      "2J\x0e");
  Terminal terminal = screen.drawn();
  EXPECT_EQ(screen.host.terminal.output().find("\x1b[31m"), std::string::npos);
  EXPECT_EQ(screen.host.terminal.output().find("\x1b]"), std::string::npos);
  EXPECT_EQ(terminal.glyph(1, 1), "←");
  EXPECT_EQ(terminal.glyph(1, 3), "3");
  EXPECT_EQ(terminal.glyph(1, 18), "¢");  // 0x9B
  EXPECT_EQ(terminal.glyph(1, 21), "♫");  // 0x0E
  EXPECT_EQ(terminal.bells, 1);           // the 7 in the text rings, as on the screen
}

// A redraw of every cell would look the same: what is pinned is the cost.
TEST(TerminalViewCostTest, SendsOnlyTheCellsThatChanged) {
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

TEST(TerminalView, DrawsAtMostOncePerIntervalAndAQuietScreenAfterAnInterval) {
  FakeHost host;
  StreamWait wait;
  TerminalView view(asTerminal(host), wait);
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
  host.clock.advance(TerminalView::kDrawIntervalMicros);
  view.drawIfQuiet(cells, ScreenCursor{});
  EXPECT_EQ(host.terminal.output(), drawing("b"));

  host.terminal.clearOutput();
  change(3, 'c');
  EXPECT_EQ(host.terminal.output(), "");
  host.clock.advance(TerminalView::kDrawIntervalMicros);
  change(4, 'd');
  EXPECT_EQ(host.terminal.output(), drawing("cd"));

  host.terminal.clearOutput();
  change(5, 'e');
  host.clock.advance(TerminalView::kDrawIntervalMicros - 1);
  change(6, 'f');
  host.clock.advance(1);
  view.drawIfQuiet(cells, ScreenCursor{});  // the last change is still new
  EXPECT_EQ(host.terminal.output(), "");
  view.flush(cells, ScreenCursor{});
  EXPECT_EQ(host.terminal.output(), drawing("ef"));
}

TEST(TerminalView, NothingIsSentBeforeTheFirstChange) {
  DrawnConsole screen;
  screen.console.flush();
  screen.console.restore();
  EXPECT_EQ(screen.host.terminal.output(), "");
}

TEST(TerminalView, ASmallTerminalShowsTheLeftColumnsAndTheRowsUpToThePrintPosition) {
  struct Case {
    int cursorRow;
    int firstRow;  // the row of the cells shown on the terminal's row 1
  };
  for (const Case& c : {Case{1, 1}, Case{10, 1}, Case{11, 2}, Case{25, 16}}) {
    SCOPED_TRACE(c.cursorRow);
    FakeHost host;
    StreamWait wait;
    host.terminal.setSize({40, 10});
    TerminalView view(asTerminal(host), wait);
    ScreenCells cells = everyByte();
    view.changed(cells, ScreenCursor{c.cursorRow, 81, true});
    Terminal small(10, 40, true);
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

TEST(TerminalView, ShowsTheTopLeftOfALargeTerminalAndRedrawsWhenTheSizeChanges) {
  FakeHost host;
  StreamWait wait;
  host.terminal.setSize({40, 10});
  TerminalView view(asTerminal(host), wait);
  ScreenCells cells = everyByte();
  view.changed(cells, ScreenCursor{25, 1, false});

  host.terminal.clearOutput();
  host.terminal.setSize({100, 30});
  view.flush(cells, ScreenCursor{25, 1, false});
  Terminal large(30, 100, true);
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

TEST(TerminalView, TheCursorFollowsThePrintPositionWhileShown) {
  DrawnConsole screen;
  screen.console.locate(3, 7, 1, {}, {});
  Terminal terminal = screen.drawn();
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
TEST(TerminalView, RestoreLeavesTheCursorBelowEveryRowOfTextAndTheTerminalAsItWas) {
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
    Terminal terminal(25, 80, true);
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
TEST(TerminalView, RestoreScrollsALowTerminalWhoseLastRowShowsText) {
  FakeHost host;
  StreamWait wait;
  host.terminal.setSize({80, 10});
  Console console(asTerminal(host), wait);
  console.locate(10, 1, {}, {}, {});
  console.writeBytes("bottom");
  console.restore();
  Terminal terminal(10, 80, true);
  terminal.feed(host.terminal.output());
  EXPECT_EQ(terminal.row, 10);
  EXPECT_EQ(terminal.column, 1);
  EXPECT_EQ(terminal.text(9), "bottom");
  EXPECT_EQ(terminal.text(10), "");
}

// The rows the terminal showed before the first drawing go into its
// scrollback: every row down to the one its cursor stands on (after a
// command, the empty row below it), and no row beneath.
TEST(TerminalView, TheFirstDrawingKeepsWhatTheTerminalShowedInItsScrollback) {
  for (int earlier : {0, 3, 24, 40}) {
    SCOPED_TRACE(earlier);
    Terminal terminal(25, 80, true);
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
TEST(TerminalView, APauseShowsItsMarkOverTheLastRowAndTakesItAwayAfter) {
  struct Case {
    TerminalSize size;
    std::string mark;
  };
  const std::string mark(TerminalView::kPauseMark);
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
    Terminal terminal(c.size.rows, c.size.columns, true);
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
TEST(TerminalView, RedrawAllClearsTheTerminalAndDrawsEveryCell) {
  FakeHost host;
  StreamWait wait;
  TerminalView view(asTerminal(host), wait);
  const ScreenCells cells = everyByte();
  view.changed(cells, ScreenCursor{});
  Terminal terminal(25, 80, true);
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

}  // namespace
}  // namespace kelpod3
