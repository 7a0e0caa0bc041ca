/*
 * Checks the screen model through its public calls: text or a position goes in, then cells, print
 * position, cursor settings and bell count are read back. Tables of cases cover the edges, namely
 * columns 80 and 81, rows 24 and 25, and the limits of each locate argument. Each table case
 * builds its own screen, so no state carries over from one to the next. Two helpers read rows back
 * as strings, and another fills every row with its number so that a scroll shows up as shifted
 * numbers.
 */
#include "screen/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/raised_error_testing.h"

namespace kelpod3 {
namespace {

std::string row(const ScreenModel& screen, int number) {
  std::string bytes;
  for (int column = 1; column <= kScreenColumns; ++column)
    bytes += static_cast<char>(screen.cell(number, column));
  return bytes;
}

std::string rowStart(const ScreenModel& screen, int number, std::size_t length) {
  return row(screen, number).substr(0, length);
}

// Leaves the cursor's visibility and scan lines as they are, since those arguments are omitted.
void moveTo(ScreenModel& screen, int row, int column) {
  screen.locate(row, column, {}, {}, {});
}

// Each of rows 1 to 25 holds "row N".
ScreenModel numberedRows() {
  ScreenModel screen;
  for (int number = 1; number <= kScreenRows; ++number) {
    // Placing each row with locate instead of line ends keeps the text from scrolling and is the
    // way to reach row 25. The print position is left at row 25, column 7.
    moveTo(screen, number, 1);
    screen.write("row " + std::to_string(number));
  }
  return screen;
}

TEST(ScreenModel, StartsBlankAtRowOneColumnOneWithTheCursorHidden) {
  ScreenModel screen;
  for (int number = 1; number <= kScreenRows; ++number)
    EXPECT_EQ(row(screen, number), std::string(80, ' '));
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.printColumn(), 0);
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorStartLine(), 7);
  EXPECT_EQ(screen.cursorStopLine(), 7);
}

TEST(ScreenModel, FullRowThenLineEndTakesOneRowAndTheNextGlyphWraps) {
  ScreenModel screen;
  screen.write(std::string(80, 'a'));
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 81);
  EXPECT_EQ(screen.printColumn(), 80);
  // The full row has not wrapped yet, so this line end leads to row 2, not row 3.
  screen.lineEnd();
  screen.write("b");
  EXPECT_EQ(rowStart(screen, 2, 2), "b ");

  screen.clear();
  // These 81 bytes do not fit the row, so they go byte by byte and the last one wraps.
  screen.write(std::string(80, 'a') + "z");
  EXPECT_EQ(row(screen, 1), std::string(80, 'a'));
  EXPECT_EQ(rowStart(screen, 2, 2), "z ");
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.cursorColumn(), 2);
}

// A line end, or a glyph after a full row, on row 24 or 25 scrolls rows 1 to
// 24 up, leaves the print position on row 24 and row 25 as it was.
TEST(ScreenModel, ScrollingKeepsRow25) {
  const std::string blank(80, ' ');
  const std::string y = "y" + std::string(79, ' ');
  struct Case {
    int row, column;
    std::string text;  // written there; a line end when empty
    std::string row24After;
    int columnAfter;
    int rowOfX;  // where the 'x' written on column 80 ends up, 0 for none
  };
  // With "xy" at column 80, 'x' fills the row and 'y' then forces the scroll. From row 24 the 'x'
  // moves up to row 23; from row 25 it stays, as that row does not scroll. Either way 'y' lands on
  // row 24, column 1, leaving column 2.
  const std::vector<Case> cases = {
      {24, 10, "", blank, 1, 0},
      {25, 10, "", blank, 1, 0},
      {24, 80, "xy", y, 2, 23},
      {25, 80, "xy", y, 2, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.row << "," << c.column << " '" << c.text << "'");
    ScreenModel screen = numberedRows();
    moveTo(screen, c.row, c.column);
    if (c.text.empty()) {
      screen.lineEnd();
    } else {
      screen.write(c.text);
    }
    // Exactly one scroll took place. The sixth character, a space, tells row 2 from rows 20 to 25.
    EXPECT_EQ(rowStart(screen, 1, 6), "row 2 ");
    EXPECT_EQ(rowStart(screen, 23, 6), "row 24");
    EXPECT_EQ(row(screen, 24), c.row24After);
    EXPECT_EQ(rowStart(screen, 25, 6), "row 25");
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), c.columnAfter);
    if (c.rowOfX != 0) {
      EXPECT_EQ(screen.cell(c.rowOfX, 80), 'x');
    }
  }
}

TEST(ScreenModel, ControlBytesMoveTheCursorOrShowAsGlyphs) {
  struct Case {
    unsigned char byte;
    int row, column;                // before
    int rowAfter, columnAfter;      // after
    unsigned char cellAt1_1 = ' ';  // what row 1, column 1 shows after
  };
  // The four cases at row 1, column 1 are control bytes without an action, stored as glyphs. The
  // others start elsewhere, so that cell must stay a space. Byte 30 moves from row 25 up to row
  // 24, while byte 31 stays on row 25.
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
    ScreenModel screen;
    moveTo(screen, c.row, c.column == 81 ? 80 : c.column);
    // locate refuses column 81, so a glyph written on column 80 brings the print position there.
    if (c.column == 81) screen.write(".");
    // The explicit length lets byte 0 through, which a C string would end at.
    screen.write(std::string(1, static_cast<char>(c.byte)));
    EXPECT_EQ(screen.cursorRow(), c.rowAfter);
    EXPECT_EQ(screen.cursorColumn(), c.columnAfter);
    EXPECT_EQ(screen.cell(1, 1), c.cellAt1_1);
    EXPECT_EQ(screen.bells(), c.byte == 7 ? 1u : 0u);
  }
}

TEST(ScreenModel, TabWritesSpacesAndFormFeedClearsEveryRow) {
  ScreenModel screen;
  // After "ab" the print position is column 3; the tab writes six spaces up to column 9, where 'c'
  // goes.
  screen.write("ab\tc");
  EXPECT_EQ(rowStart(screen, 1, 10), "ab      c ");
  moveTo(screen, 25, 1);
  // Row 25 never scrolls, but a form feed blanks it like the others and takes the print position
  // back to row 1.
  screen.write("status\f");
  EXPECT_EQ(row(screen, 1), std::string(80, ' '));
  EXPECT_EQ(row(screen, 25), std::string(80, ' '));
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

// Text that fits the row and holds no control byte is stored in one piece:
// the screen must come out as when the same text is written byte by byte.
TEST(ScreenModel, TextInOnePieceActsAsItsBytesOneByOne) {
  // The lengths 79, 80 and 81 lie around the limit: from column 1, 80 bytes just fit, and from
  // column 2, 79 do. The three high bytes would be mistaken for control bytes if they were
  // compared as signed.
  const std::vector<std::string> texts = {
      "FileArea EXACT", std::string(79, 'e'), std::string(80, 'f'), std::string(81, 'g'),
      "tab\there",      "bell\x07",           "\xC9\xCD\xBB",       "line\nend\r.",
  };
  for (int column : {1, 2, 70, 80}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(testing::Message() << "column " << column << " '" << text << "'");
      ScreenModel whole;
      ScreenModel bytes;
      // On row 24 a wrap also scrolls, so the comparison covers moved rows as well.
      moveTo(whole, 24, column);
      moveTo(bytes, 24, column);
      whole.write(text);
      // A single glyph that fits the row is still stored by the copying branch; what differs here
      // is how the text is split up, with wraps and control bytes handled singly.
      for (char byte : text) bytes.write(std::string_view(&byte, 1));
      EXPECT_EQ(whole.cells(), bytes.cells());
      EXPECT_EQ(whole.cursorRow(), bytes.cursorRow());
      EXPECT_EQ(whole.cursorColumn(), bytes.cursorColumn());
      EXPECT_EQ(whole.bells(), bytes.bells());
    }
  }
}

TEST(ScreenModel, ShowEndBlanksRow25AndShowsTheCursorWhereItIs) {
  // The cursor is still hidden at this point, so the visibility check below depends on showEnd
  // alone.
  ScreenModel screen = numberedRows();
  moveTo(screen, 3, 4);
  screen.showEnd();
  EXPECT_EQ(row(screen, 25), std::string(80, ' '));
  EXPECT_EQ(rowStart(screen, 24, 6), "row 24");
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.cursorColumn(), 4);
}

TEST(ScreenModelLocate, ChecksEveryArgument) {
  struct Case {
    std::optional<int> row, column, shown, start, stop;
    int error;
  };
  // Start 31 with stop 0 is accepted because the two lines are not compared with each other. A
  // stop of 7 on its own fails for want of a start line, and omitting everything is no error.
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
    ScreenModel screen;
    EXPECT_EQ(raisedError([&] { screen.locate(c.row, c.column, c.shown, c.start, c.stop); }),
              c.error);
  }
}

TEST(ScreenModelLocate, PlacesTheCursorAndKeepsItsSettingsWhenThePositionIsRefused) {
  ScreenModel screen;
  moveTo(screen, 5, 1);
  screen.locate({}, 30, {}, {}, {});
  EXPECT_EQ(screen.cursorRow(), 5);
  EXPECT_EQ(screen.cursorColumn(), 30);

  EXPECT_EQ(raisedError([&] { screen.locate(26, 2, 1, 3, 4); }), 5);
  EXPECT_EQ(screen.cursorRow(), 5);
  EXPECT_EQ(screen.cursorColumn(), 30);
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorStartLine(), 3);
  EXPECT_EQ(screen.cursorStopLine(), 4);

  // A start line without a stop line sets both, so the earlier stop of 4 becomes 9.
  screen.locate({}, {}, 0, 9, {});
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorStopLine(), 9);
}

}  // namespace
}  // namespace kelpod3
