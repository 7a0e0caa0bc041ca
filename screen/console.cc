/*
 * Sends console text down one of two paths, settled at construction by whether a ScreenDrawing was
 * made. With one, text changes the screen model under the drawing's lock; without one, it goes to
 * output_ as a stream. Both paths echo first, while clearing and locating change the model on
 * either.
 */
#include "screen/console.h"

namespace kelpod3 {

Console::Console(Host& host, StreamWait& wait)
    : terminal_(host.terminal.isTerminal(StdStream::Output)),
      output_(host, wait,
              terminal_ ? RedirectedOutput::Form::Glyphs : RedirectedOutput::Form::Bytes),
      echo_(host, wait) {
  // A file or pipe and a fixed-cursor terminal both leave drawing_ empty, which is what
  // redirected() tests.
  if (terminal_ && !cursorFixed(host)) drawing_.emplace(host, wait, screen_);
}

bool Console::cursorFixed(Host& host) {
  return host.environment.find("TERM") == "dumb";
}

// Redirected, nothing draws the screen, so it changes without the lock.
template <typename Apply>
void Console::changeScreen(Apply&& apply) {
  if (drawing_) {
    drawing_->change(apply);
  } else {
    apply();
  }
}

void Console::writeByte(unsigned char byte) {
  writeBytes(std::string_view(reinterpret_cast<const char*>(&byte), 1));
}

void Console::writeBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  echo_.write(bytes);
  if (redirected()) {
    output_.write(bytes);
  } else {
    changeScreen([&] { screen_.write(bytes); });
  }
}

void Console::lineEnd() {
  echo_.lineEnd();
  if (redirected()) {
    output_.lineEnd();
  } else {
    changeScreen([&] { screen_.lineEnd(); });
  }
}

int Console::printColumn() const {
  return redirected() ? output_.column() : screen_.printColumn();
}

void Console::clearScreen() {
  changeScreen([&] { screen_.clear(); });
}

void Console::locate(std::optional<int> row, std::optional<int> column, std::optional<int> shown,
                     std::optional<int> start, std::optional<int> stop) {
  changeScreen([&] { screen_.locate(row, column, shown, start, stop); });
}

void Console::showPaused(bool paused) {
  if (drawing_) drawing_->showPaused(paused);
}

void Console::showCursor() {
  locate(std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt);
  flush();
}

bool Console::startDrawing() {
  return !drawing_ || drawing_->start();
}

void Console::flush() {
  output_.writeOut();
  if (drawing_) drawing_->flush();
  echo_.writeOut();
}

// A stream on a terminal ends its last line, so that the shell's prompt starts
// on a line of its own.
void Console::restore() {
  // Drawing stops first because showEnd changes the model without going through change; drawEnd
  // must follow it to show the result.
  if (drawing_) drawing_->stop();
  screen_.showEnd();
  if (drawing_) drawing_->drawEnd();
  // With "abc" pending the column is 3, so a line end is added; at column 0 none is needed.
  if (terminal_ && redirected() && output_.column() != 0) output_.lineEnd();
  output_.writeOut();
  echo_.writeOut();
}

}  // namespace kelpod3
