#include "screen/terminal_view.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "screen/cp437.h"

namespace kelpod3 {

namespace {

// Attributes reset, line wrap off (so that the last cell of the screen never
// scrolls the terminal), cursor hidden, the whole terminal cleared.
constexpr std::string_view kStartScreen = "\x1b[0m\x1b[?7l\x1b[?25l\x1b[H\x1b[2J";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kEndScreen = "\x1b[0m\x1b[?7h\x1b[?25h";

bool sameSize(TerminalSize one, TerminalSize other) {
  return one.rows == other.rows && one.columns == other.columns;
}

void appendNumber(std::string& out, int value) {
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

TerminalView::TerminalView(Host& host) : host_(host), utf8_(host.utf8Locale()) {}

void TerminalView::changed(const ScreenCells& cells, ScreenCursor cursor) {
  pending_ = true;
  lastChangeMicros_ = host_.monotonicMicros();
  if (!started_ || lastChangeMicros_ - lastDrawMicros_ >= kDrawIntervalMicros) draw(cells, cursor);
}

void TerminalView::drawIfQuiet(const ScreenCells& cells, ScreenCursor cursor) {
  if (pending_ && host_.monotonicMicros() - lastChangeMicros_ >= kDrawIntervalMicros) {
    draw(cells, cursor);
  }
}

void TerminalView::flush(const ScreenCells& cells, ScreenCursor cursor) {
  if (pending_ || (started_ && !sameSize(host_.terminalSize(), size_))) {
    draw(cells, cursor);
  }
}

void TerminalView::ringBell() {
  bellPending_ = true;
  pending_ = true;
}

void TerminalView::restore(const ScreenCells& cells, ScreenCursor cursor) {
  if (!started_) return;
  compose(cells, ScreenCursor{cursor.row, cursor.column, true});
  if (cursor.column > 1) out_ += "\r\n";
  out_ += kEndScreen;
  send();
}

void TerminalView::draw(const ScreenCells& cells, ScreenCursor cursor) {
  compose(cells, cursor);
  send();
}

void TerminalView::compose(const ScreenCells& cells, ScreenCursor cursor) {
  TerminalSize size = host_.terminalSize();
  if (!started_ || !sameSize(size, size_)) startScreen(size);
  followPrintPosition(cursor.row);
  drawCells(cells);
  placeCursor(cursor);
  if (bellPending_) out_ += '\a';
  bellPending_ = false;
  pending_ = false;
  lastDrawMicros_ = host_.monotonicMicros();
}

void TerminalView::startScreen(TerminalSize size) {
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
  for (int row = 0; row < visibleRows(); ++row) {
    for (int column = 0; column < visibleColumns(); ++column) {
      unsigned char byte = cells[firstRow_ - 1 + row][column];
      if (byte == shown_[row][column]) continue;
      moveTo(row + 1, column + 1);
      appendGlyph(out_, byte, utf8_);
      shown_[row][column] = byte;
      // With line wrap off, where the cursor stays after the terminal's last
      // column differs between terminals.
      if (column + 1 < size_.columns) {
        terminalColumn_ = column + 2;
      } else {
        terminalRow_ = 0;
      }
    }
  }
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
  host_.writeOutput(out_.data(), out_.size());
  out_.clear();
}

int TerminalView::visibleRows() const {
  return std::min(kScreenRows, size_.rows);
}

int TerminalView::visibleColumns() const {
  return std::min(kScreenColumns, size_.columns);
}

}  // namespace kelpod3
