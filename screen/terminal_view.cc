#include "screen/terminal_view.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "screen/cp437.h"

namespace kelpod3 {

namespace {

// Attributes reset, cursor hidden, the whole terminal cleared.
constexpr std::string_view kStartScreen = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
// Line wrap is off while a drawing draws, so that its last cell never
// scrolls the terminal.
constexpr std::string_view kWrapOff = "\x1b[?7l";
constexpr std::string_view kWrapOn = "\x1b[?7h";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kEndScreen = "\x1b[0m\x1b[?7h\x1b[?25h";

// A cell whose glyph shows nothing.
bool isBlank(unsigned char byte) {
  return byte == ' ' || byte == 0 || byte == 0xFF;
}

bool sameSize(TerminalSize one, TerminalSize other) {
  return one.rows == other.rows && one.columns == other.columns;
}

void appendNumber(std::string& out, int value) {
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

TerminalView::TerminalView(Host& host, StreamWait& wait)
    : host_(host), wait_(wait), utf8_(host.terminal.utf8Locale()) {}

void TerminalView::changed(const ScreenCells& cells, ScreenCursor cursor) {
  pending_ = true;
  lastChangeMicros_ = host_.clock.monotonicMicros();
  if (!started_ || lastChangeMicros_ - lastDrawMicros_ >= kDrawIntervalMicros) draw(cells, cursor);
}

void TerminalView::drawIfQuiet(const ScreenCells& cells, ScreenCursor cursor) {
  if (pending_ && host_.clock.monotonicMicros() - lastChangeMicros_ >= kDrawIntervalMicros) {
    draw(cells, cursor);
  }
}

void TerminalView::flush(const ScreenCells& cells, ScreenCursor cursor) {
  if (pending_ || (started_ && !sameSize(host_.terminal.size(), size_))) {
    draw(cells, cursor);
  }
}

void TerminalView::ringBell() {
  bellPending_ = true;
  pending_ = true;
}

void TerminalView::setPaused(const ScreenCells& cells, ScreenCursor cursor, bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  draw(cells, cursor);
}

void TerminalView::restore(const ScreenCells& cells, ScreenCursor cursor) {
  if (!everStarted_) return;
  out_ += kWrapOff;
  compose(cells, cursor);
  leaveBelowText();
  out_ += kEndScreen;
  cursorShown_ = true;
  send();
}

void TerminalView::redrawAll() {
  started_ = false;
  pending_ = true;
}

// A drawing that changes nothing sends nothing.
void TerminalView::draw(const ScreenCells& cells, ScreenCursor cursor) {
  out_ += kWrapOff;
  compose(cells, cursor);
  if (out_.size() == kWrapOff.size()) {
    out_.clear();
    return;
  }
  out_ += kWrapOn;
  send();
}

void TerminalView::compose(const ScreenCells& cells, ScreenCursor cursor) {
  TerminalSize size = host_.terminal.size();
  if (!started_ || !sameSize(size, size_)) startScreen(size);
  followPrintPosition(cursor.row);
  drawCells(cells);
  if (paused_) drawPauseMark();
  placeCursor(cursor);
  if (bellPending_) out_ += '\a';
  bellPending_ = false;
  pending_ = false;
  lastDrawMicros_ = host_.clock.monotonicMicros();
}

// The first time, as many line ends as the terminal has rows, from wherever
// its cursor stands, scroll every row of text above the cursor into the
// scrollback and no blank row beneath it.
void TerminalView::startScreen(TerminalSize size) {
  if (!everStarted_) {
    out_ += '\r';
    out_.append(static_cast<std::size_t>(size.rows), '\n');
    everStarted_ = true;
  }
  out_ += kStartScreen;
  for (auto& row : shown_) row.fill(' ');
  terminalRow_ = 1;
  terminalColumn_ = 1;
  cursorShown_ = false;
  started_ = true;
  size_ = size;
}

void TerminalView::followPrintPosition(int row) {
  firstRow_ = std::max(1, row - visibleRows() + 1);
}

void TerminalView::drawCells(const ScreenCells& cells) {
  for (int row = 1; row <= visibleRows(); ++row) {
    for (int column = 1; column <= visibleColumns(); ++column) {
      drawCell(row, column, cells[firstRow_ + row - 2][column - 1]);
    }
  }
}

// The mark stands over the cells of the terminal's last row of the screen;
// the cells it covers are drawn again once it is gone, as they then differ
// from what the terminal shows.
void TerminalView::drawPauseMark() {
  const int columns = std::min(visibleColumns(), static_cast<int>(kPauseMark.size()));
  for (int column = 1; column <= columns; ++column) {
    drawCell(visibleRows(), column, static_cast<unsigned char>(kPauseMark[column - 1]));
  }
}

// Draws `byte` in a cell of the terminal unless it shows it already.
void TerminalView::drawCell(int row, int column, unsigned char byte) {
  unsigned char& shown = shown_[row - 1][column - 1];
  if (byte == shown) return;
  moveTo(row, column);
  appendGlyph(out_, byte, utf8_);
  shown = byte;
  // With line wrap off, where the cursor stays after the terminal's last
  // column differs between terminals.
  if (column < size_.columns) {
    terminalColumn_ = column + 1;
  } else {
    terminalRow_ = 0;
  }
}

// Below the terminal's last row a line end scrolls it up by one.
void TerminalView::leaveBelowText() {
  const int below = lastRowWithText() + 1;
  if (below <= size_.rows) {
    moveTo(below, 1);
    return;
  }
  moveTo(size_.rows, 1);
  out_ += "\r\n";
}

// The terminal's last row (from 1) that shows a character, or 0.
int TerminalView::lastRowWithText() const {
  for (int row = visibleRows(); row >= 1; --row) {
    const auto& cells = shown_[row - 1];
    const auto end = cells.begin() + visibleColumns();
    if (std::find_if_not(cells.begin(), end, isBlank) != end) return row;
  }
  return 0;
}

void TerminalView::placeCursor(ScreenCursor cursor) {
  if (cursor.visible) {
    moveTo(cursor.row - firstRow_ + 1, std::min({cursor.column, kScreenColumns, visibleColumns()}));
    if (!cursorShown_) out_ += kShowCursor;
    cursorShown_ = true;
  } else if (cursorShown_) {
    out_ += kHideCursor;
    cursorShown_ = false;
  }
}

void TerminalView::moveTo(int row, int column) {
  if (row == terminalRow_ && column == terminalColumn_) return;
  out_ += "\x1b[";
  appendNumber(out_, row);
  out_ += ';';
  appendNumber(out_, column);
  out_ += 'H';
  terminalRow_ = row;
  terminalColumn_ = column;
}

void TerminalView::send() {
  if (out_.empty()) return;
  host_.terminal.writeOutput(out_.data(), out_.size(), wait_);
  out_.clear();
}

int TerminalView::visibleRows() const {
  return std::min(kScreenRows, size_.rows);
}

int TerminalView::visibleColumns() const {
  return std::min(kScreenColumns, size_.columns);
}

}  // namespace kelpod3
