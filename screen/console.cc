/*
 * Sends console text to the echo first and then to just one of two places, the screen's cells or
 * the output stream, as the constructor settles once for the whole run. Changes of the screen pass
 * through changeScreen, so that a drawing, where there is one, applies them itself. flush and
 * restore then write out what the stream, the drawing and the echo still hold.
 */
#include "screen/console.h"

#include "screen/ansi_terminal.h"
#include "screen/dumb_terminal.h"

namespace kelpod3 {

Console::Console(Host& host, StreamWait& wait)
    : terminal_(host.terminal.isTerminal(StdStream::Output)),
      streamed_(!terminal_ || cursorFixed(host)),
      output_(host, wait,
              terminal_ ? RedirectedOutput::Form::Glyphs : RedirectedOutput::Form::Bytes),
      echo_(host, wait) {
  // Without a terminal, backend_ and drawing_ stay empty, which the tests of drawing_ below rely
  // on; with one, the backend is made first, as the drawing is built on it.
  if (!terminal_) return;
  backend_ = newBackend(host, wait);
  drawing_.emplace(host, *backend_, screen_);
}

bool Console::cursorFixed(Host& host) {
  return host.environment.find("TERM") == "dumb";
}

std::unique_ptr<TerminalBackend> Console::newBackend(Host& host, StreamWait& wait) {
  if (streamed_) return std::make_unique<DumbTerminal>(output_);
  return std::make_unique<AnsiTerminal>(host, wait);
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
  // The order matters: drawing_ is empty when redirected, and streamed_ is then true.
  return streamed_ || drawing_->start();
}

void Console::flush() {
  output_.writeOut();
  if (drawing_) drawing_->flush();
  echo_.writeOut();
}

void Console::restore() {
  // showEnd changes the screen without changeScreen, so it belongs between stop and drawEnd.
  if (drawing_) drawing_->stop();
  screen_.showEnd();
  if (drawing_) drawing_->drawEnd();
  output_.writeOut();
  echo_.writeOut();
}

}  // namespace kelpod3
