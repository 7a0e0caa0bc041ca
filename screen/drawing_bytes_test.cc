#include "screen/drawing_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace kelpod3 {
namespace {

constexpr char kClear[] = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";

// A move is sent only where the cursor does not stand already; after a glyph
// in the terminal's last column its place is not known, so the next glyph
// moves it again.
TEST(DrawingBytes, MovesTheCursorOnlyWhereItIsNotKnownToStand) {
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    DrawingBytes out(utf8);
    out.clearScreen();
    out.glyph(1, 1, 'a', false);
    out.glyph(1, 2, 0xC9, false);
    out.glyph(1, 4, 'b', false);
    out.glyph(2, 80, 'c', true);
    out.glyph(2, 80, 'd', true);
    out.moveTo(2, 80);
    EXPECT_EQ(out.bytes(), std::string(kClear) + "a" + (utf8 ? "╔" : "+") +
                               "\x1b[1;4Hb\x1b[2;80Hc\x1b[2;80Hd\x1b[2;80H");
  }
}

// The cursor's visibility is sent only when it changes: the clear hides it,
// the end of the screen shows it.
TEST(DrawingBytes, ShowsOrHidesTheCursorOnlyWhenThatChangesIt) {
  DrawingBytes out(true);
  out.clearScreen();
  out.showCursor(false);
  out.showCursor(true);
  out.showCursor(true);
  out.showCursor(false);
  out.endScreen();
  out.showCursor(true);
  EXPECT_EQ(out.bytes(), std::string(kClear) + "\x1b[?25h\x1b[?25l\x1b[0m\x1b[?7h\x1b[?25h");
}

}  // namespace
}  // namespace kelpod3
