/*
 * Turns the console's cells into terminal output, sending only what differs from what the terminal
 * is known to show. The public calls decide whether a drawing is due; compose then gathers it in
 * out_, and send hands it to the stream. The flag started_ says whether shown_ can be relied on: a
 * lost write resets it, and the next drawing begins on a cleared terminal.
 */
#include "screen/ansi_terminal.h"

#include <algorithm>

namespace kelpod3 {

AnsiTerminal::AnsiTerminal(Host& host, StreamWait& wait)
    : host_(host), stream_(host, wait, StdStream::Output), out_(host.terminal.utf8Locale()) {}

void AnsiTerminal::changed(const ScreenCells& cells, ScreenCursor cursor) {
  // Asked on its own line so that the pace hears of each change; behind !started_ in the condition
  // the call could be skipped.
  const bool due = pace_.changeDue(host_.clock.monotonicMicros());
  if (!started_ || due) draw(cells, cursor);
}

void AnsiTerminal::drawIfQuiet(const ScreenCells& cells, ScreenCursor cursor) {
  if (pace_.quietDue(host_.clock.monotonicMicros())) draw(cells, cursor);
}

void AnsiTerminal::flush(const ScreenCells& cells, ScreenCursor cursor) {
  if (pace_.pending() || (started_ && !layout_.sizeIs(host_.terminal.size()))) {
    draw(cells, cursor);
  }
}

void AnsiTerminal::ringBell() {
  bellPending_ = true;
  pace_.ask();
}

void AnsiTerminal::setPaused(const ScreenCells& cells, ScreenCursor cursor, bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  draw(cells, cursor);
}

void AnsiTerminal::restore(const ScreenCells& cells, ScreenCursor cursor) {
  if (!everStarted_) return;
  out_.wrapOff();
  compose(cells, cursor);
  leaveBelowText();
  out_.endScreen();
  send();
}

void AnsiTerminal::redrawAll() {
  started_ = false;
  pace_.ask();
}

// A drawing that changes nothing sends nothing.
void AnsiTerminal::draw(const ScreenCells& cells, ScreenCursor cursor) {
  out_.wrapOff();
  // Measured after wrapOff, so that a drawing holding nothing but the wrap sequence counts as
  // empty.
  const std::size_t nothing = out_.size();
  compose(cells, cursor);
  if (out_.size() == nothing) {
    out_.clear();
    return;
  }
  out_.wrapOn();
  send();
}

void AnsiTerminal::compose(const ScreenCells& cells, ScreenCursor cursor) {
  const TerminalSize size = host_.terminal.size();
  if (!started_ || !layout_.sizeIs(size)) startScreen(size);
  // Picks the rows to show, so it comes after a resize and before the cells: with 10 terminal rows
  // and the cursor on row 25, terminal row 1 shows screen row 16.
  layout_.follow(cursor.row);
  drawCells(cells);
  if (paused_) drawPauseMark();
  placeCursor(cursor);
  if (bellPending_) out_.bell();
  bellPending_ = false;
  pace_.drawn(host_.clock.monotonicMicros());
}

void AnsiTerminal::startScreen(TerminalSize size) {
  if (!everStarted_) {
    out_.scrollAway(size.rows);
    everStarted_ = true;
  }
  out_.clearScreen();
  // Forgotten together with the clearing, or drawCell would skip cells the terminal no longer
  // shows.
  shown_.clear();
  started_ = true;
  layout_.resize(size);
}

void AnsiTerminal::drawCells(const ScreenCells& cells) {
  for (int row = 1; row <= layout_.visibleRows(); ++row) {
    const auto& screenRow = cells[layout_.screenRow(row) - 1];
    for (int column = 1; column <= layout_.visibleColumns(); ++column) {
      drawCell(row, column, screenRow[column - 1]);
    }
  }
}

// The mark stands over the cells of the terminal's last row of the screen;
// the cells it covers are drawn again once it is gone, as they then differ
// from what the terminal shows.
void AnsiTerminal::drawPauseMark() {
  const int columns = std::min(layout_.visibleColumns(), static_cast<int>(kPauseMark.size()));
  for (int column = 1; column <= columns; ++column) {
    drawCell(layout_.visibleRows(), column, static_cast<unsigned char>(kPauseMark[column - 1]));
  }
}

// Draws `byte` in a cell of the terminal unless it shows it already.
void AnsiTerminal::drawCell(int row, int column, unsigned char byte) {
  if (!shown_.show(row, column, byte)) return;
  out_.glyph(row, column, byte, column == layout_.terminalColumns());
}

void AnsiTerminal::placeCursor(ScreenCursor cursor) {
  if (cursor.visible) out_.moveTo(layout_.cursorRow(cursor), layout_.cursorColumn(cursor));
  out_.showCursor(cursor.visible);
}

// Text on row 10 of a 10-row terminal gives below = 11, so the line end sent on row 10 scrolls the
// text up to row 9.
void AnsiTerminal::leaveBelowText() {
  const int below = shown_.lastRowWithText(layout_.visibleRows(), layout_.visibleColumns()) + 1;
  if (below <= layout_.terminalRows()) {
    out_.moveTo(below, 1);
    return;
  }
  out_.moveTo(layout_.terminalRows(), 1);
  out_.lineEnd();
}

void AnsiTerminal::send() {
  // Appended, since the rest of an interrupted drawing may still wait there and must go out first.
  stream_.bytes() += out_.bytes();
  out_.clear();
  if (!stream_.writeOut()) redrawAll();
}

}  // namespace kelpod3
