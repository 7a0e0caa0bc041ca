#include "screen/console.h"

#include <algorithm>
#include <cstring>

#include "errors/run_error.h"
#include "screen/cp437.h"

namespace kelpod3 {

namespace {

constexpr unsigned char kBell = 7;
constexpr unsigned char kTab = 9;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kHome = 11;
constexpr unsigned char kFormFeed = 12;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kCursorRight = 28;
constexpr unsigned char kCursorLeft = 29;
constexpr unsigned char kCursorUp = 30;
constexpr unsigned char kCursorDown = 31;
constexpr int kTabWidth = 8;
constexpr int kLastScanLine = 31;
// The redirected print column stops counting here; only its relation to
// the width of 80 matters.
constexpr int kCountedColumns = 65535;

bool isByteValue(std::optional<int> argument) {
  return !argument || (*argument >= 0 && *argument <= 255);
}

// The index of the first CR or LF in `bytes`, or npos: a search for LF, then
// one for CR before it; both searches run over many bytes at a time.
std::size_t lineEndIn(std::string_view bytes) {
  const std::size_t lineFeed = bytes.find('\n');
  const std::size_t carriageReturn = bytes.substr(0, lineFeed).find('\r');
  return carriageReturn != std::string_view::npos ? carriageReturn : lineFeed;
}

bool hasControlByte(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 32; });
}

}  // namespace

Console::Console(Host& host)
    : host_(host), redirected_(!host.isTerminal(StdStream::Output)), utf8_(host.utf8Locale()) {
  blankScreen();
  if (!redirected_) view_ = std::make_unique<TerminalView>(host);
}

Console::~Console() {
  stopDrawer();
}

void Console::writeByte(unsigned char byte) {
  writeBytes(std::string_view(reinterpret_cast<const char*>(&byte), 1));
}

void Console::writeBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  echo(bytes);
  if (redirected_) {
    redirectedBytes(bytes);
    return;
  }
  std::unique_lock lock = lockScreen();
  std::size_t start = static_cast<std::size_t>(cursorColumn_ - 1);
  if (start + bytes.size() <= kScreenColumns && !hasControlByte(bytes)) {
    std::memcpy(&cells_[cursorRow_ - 1][start], bytes.data(), bytes.size());
    cursorColumn_ += static_cast<int>(bytes.size());
  } else {
    for (char byte : bytes) screenByte(static_cast<unsigned char>(byte));
  }
  screenChanged();
}

void Console::lineEnd() {
  echoLineEnd();
  if (redirected_) {
    redirectedLineEnd();
    return;
  }
  std::unique_lock lock = lockScreen();
  screenLineEnd();
  screenChanged();
}

int Console::printColumn() const {
  return redirected_ ? redirectedColumn_ : cursorColumn_ - 1;
}

void Console::clearScreen() {
  std::unique_lock lock = lockScreen();
  blankScreen();
  screenChanged();
}

void Console::locate(std::optional<int> row, std::optional<int> column, std::optional<int> shown,
                     std::optional<int> start, std::optional<int> stop) {
  std::unique_lock lock = lockScreen();
  try {
    if (!isByteValue(row) || !isByteValue(column) || !isByteValue(shown) || !isByteValue(start) ||
        !isByteValue(stop)) {
      raiseError(Error::IllegalFunctionCall);
    }
    if (shown) {
      if (*shown > 1) raiseError(Error::IllegalFunctionCall);
      cursorVisible_ = *shown == 1;
    }
    if (start) {
      if (*start > kLastScanLine) raiseError(Error::IllegalFunctionCall);
      cursorStartLine_ = *start;
      if (!stop) cursorStopLine_ = *start;
    }
    if (stop) {
      if (!start || *stop > kLastScanLine) raiseError(Error::IllegalFunctionCall);
      cursorStopLine_ = *stop;
    }
    if (row && (*row < kScrollTop || (*row > kScrollBottom && *row != kScreenRows))) {
      raiseError(Error::IllegalFunctionCall);
    }
    if (column && (*column < 1 || *column > kScreenColumns)) raiseError(Error::IllegalFunctionCall);
    if (row) cursorRow_ = *row;
    if (column) cursorColumn_ = *column;
  } catch (const RunError&) {
    screenChanged();  // the cursor settings kept so far
    throw;
  }
  screenChanged();
}

void Console::togglePrinterEcho() {
  echoOn_ = !echoOn_;
  if (!echoOn_) writeOutEcho();
}

void Console::flush() {
  writeOutOutput();
  if (view_) {
    std::unique_lock lock = lockScreen();
    view_->flush(cells_, cursor());
  }
  writeOutEcho();
}

void Console::restore() {
  stopDrawer();
  cells_[kScreenRows - 1].fill(' ');
  cursorVisible_ = true;
  if (view_) view_->restore(cells_, cursor());
  writeOutOutput();
  writeOutEcho();
}

void Console::screenByte(unsigned char byte) {
  switch (byte) {
    case kBell:
      view_->ringBell();
      break;
    case kTab:
      do {
        screenGlyph(' ');
      } while ((cursorColumn_ - 1) % kTabWidth != 0);
      break;
    case kLineFeed:
    case kCarriageReturn:
      screenLineEnd();
      break;
    case kHome:
      cursorRow_ = kScrollTop;
      cursorColumn_ = 1;
      break;
    case kFormFeed:
      blankScreen();
      break;
    case kCursorRight:
      cursorRight();
      break;
    case kCursorLeft:
      cursorLeft();
      break;
    case kCursorUp:
      if (cursorRow_ > kScrollTop) --cursorRow_;
      break;
    case kCursorDown:
      if (cursorRow_ < kScrollBottom) ++cursorRow_;
      break;
    default:
      screenGlyph(byte);
  }
}

void Console::screenGlyph(unsigned char byte) {
  if (cursorColumn_ > kScreenColumns) screenLineEnd();
  cells_[cursorRow_ - 1][cursorColumn_ - 1] = byte;
  ++cursorColumn_;
}

void Console::screenLineEnd() {
  cursorColumn_ = 1;
  if (cursorRow_ < kScrollBottom) {
    ++cursorRow_;
    return;
  }
  std::copy(cells_.begin() + kScrollTop, cells_.begin() + kScrollBottom,
            cells_.begin() + kScrollTop - 1);
  cells_[kScrollBottom - 1].fill(' ');
  cursorRow_ = kScrollBottom;
}

void Console::blankScreen() {
  for (auto& row : cells_) row.fill(' ');
  cursorRow_ = kScrollTop;
  cursorColumn_ = 1;
}

// From the last column (or a full row) to column 1 of the next row, but not
// below the scrolling rows: there the cursor stays.
void Console::cursorRight() {
  if (cursorColumn_ < kScreenColumns) {
    ++cursorColumn_;
  } else if (cursorRow_ < kScrollBottom) {
    ++cursorRow_;
    cursorColumn_ = 1;
  }
}

// From column 1 to the last column of the row above, but not above the
// scrolling rows. A full row steps back onto its last column.
void Console::cursorLeft() {
  if (cursorColumn_ > 1) {
    --cursorColumn_;
  } else if (cursorRow_ > kScrollTop) {
    --cursorRow_;
    cursorColumn_ = kScreenColumns;
  }
}

void Console::redirectedBytes(std::string_view bytes) {
  for (;;) {
    std::size_t end = lineEndIn(bytes);
    std::string_view run = bytes.substr(0, end);
    output_ += run;
    advanceRedirectedColumn(run.size());
    if (end == std::string_view::npos) break;
    redirectedLineEnd();
    bytes.remove_prefix(end + 1);
  }
  if (output_.size() >= kBufferSize) writeOutOutput();
}

void Console::redirectedLineEnd() {
  output_ += "\r\n";
  redirectedColumn_ = 0;
  if (output_.size() >= kBufferSize) writeOutOutput();
}

void Console::advanceRedirectedColumn(std::size_t bytes) {
  redirectedColumn_ = static_cast<int>(
      std::min<std::size_t>(static_cast<std::size_t>(redirectedColumn_) + bytes, kCountedColumns));
}

void Console::echo(std::string_view bytes) {
  if (!echoOn_) return;
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == kCarriageReturn || byte == kLineFeed) {
      echo_ += "\r\n";
    } else if (byte == kBell || byte == kTab || byte == kFormFeed) {
      echo_ += c;
    } else {
      appendGlyph(echo_, byte, utf8_);
    }
  }
  if (echo_.size() >= kBufferSize) writeOutEcho();
}

void Console::echoLineEnd() {
  if (!echoOn_) return;
  echo_ += "\r\n";
  if (echo_.size() >= kBufferSize) writeOutEcho();
}

std::unique_lock<std::mutex> Console::lockScreen() {
  return view_ ? std::unique_lock(screenMutex_) : std::unique_lock<std::mutex>();
}

// Called with the screen locked.
void Console::screenChanged() {
  if (view_) view_->changed(cells_, cursor());
}

bool Console::startDrawing() {
  if (!view_ || drawerStarted_) return true;
  drawerStarted_ = true;
  drawerWake_ = host_.newWakeup();
  const HostResult<ThreadHandle> started = host_.startThread([this] { drawWhenQuiet(); });
  if (started.ok()) drawer_ = started.value;
  return started.ok();
}

void Console::drawWhenQuiet() {
  for (;;) {
    drawerWake_->wait(TerminalView::kDrawIntervalMicros);
    std::unique_lock lock(screenMutex_);
    if (drawerStopped_) return;
    view_->drawIfQuiet(cells_, cursor());
  }
}

void Console::stopDrawer() {
  {
    std::unique_lock lock = lockScreen();
    drawerStopped_ = true;
  }
  if (!drawer_) return;
  drawerWake_->wake();
  host_.joinThread(*drawer_);
  drawer_.reset();
}

ScreenCursor Console::cursor() const {
  return {cursorRow_, cursorColumn_, cursorVisible_};
}

void Console::writeOutOutput() {
  if (output_.empty()) return;
  const HostResult<std::size_t> written = host_.writeOutput(output_.data(), output_.size());
  if (written.status == HostStatus::Interrupted) {
    output_.erase(0, written.value);
    return;
  }
  if (!written.ok() && written.status != HostStatus::BrokenPipe) {
    noteOutputLoss(written.status, output_.size() - written.value);
  }
  output_.clear();
}

void Console::noteOutputLoss(HostStatus status, std::size_t bytes) {
  if (outputLoss_.bytes == 0) outputLoss_.status = status;
  outputLoss_.bytes += bytes;
}

// What standard error does not take is lost: there is nowhere to tell it.
void Console::writeOutEcho() {
  if (echo_.empty()) return;
  const auto [status, taken] = host_.writeErrorOutput(echo_.data(), echo_.size());
  if (status == HostStatus::Interrupted) {
    echo_.erase(0, taken);
    return;
  }
  echo_.clear();
}

}  // namespace kelpod3
