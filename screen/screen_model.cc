/*
 * Applies console bytes and cursor requests to a grid of cells, a print position counted from 1
 * and the cursor's settings. Plain text that fits the row is copied whole; other text goes through
 * a byte switch that either acts on a control byte or stores a glyph. A column of 81 marks a full
 * row: the wrap waits for the next glyph, which ends the line before it is stored. Scrolling
 * happens only in the line end.
 */
#include "screen/screen_model.h"

#include <algorithm>
#include <cstring>

#include "errors/run_error.h"
#include "screen/control_bytes.h"

namespace kelpod3 {

namespace {

using namespace control;

constexpr int kTabWidth = 8;
constexpr int kLastScanLine = 31;

bool isByteValue(std::optional<int> argument) {
  return !argument || (*argument >= 0 && *argument <= 255);
}

bool hasControlByte(std::string_view bytes) {
  // The cast keeps bytes 128 to 255 from comparing as negative where char is signed.
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 32; });
}

}  // namespace

ScreenModel::ScreenModel() {
  clear();
}

// Text without control bytes that ends within the row is stored in one piece;
// the rest goes byte by byte, to the same effect.
void ScreenModel::write(std::string_view bytes) {
  const std::size_t start = static_cast<std::size_t>(cursorColumn_ - 1);
  // At column 78 start is 77, so three bytes fit and leave column 81. On a full row start is 80,
  // so a glyph takes the byte path, which wraps.
  if (start + bytes.size() <= kScreenColumns && !hasControlByte(bytes)) {
    std::memcpy(&cells_[cursorRow_ - 1][start], bytes.data(), bytes.size());
    cursorColumn_ += static_cast<int>(bytes.size());
    return;
  }
  for (char byte : bytes) writeByte(static_cast<unsigned char>(byte));
}

void ScreenModel::lineEnd() {
  cursorColumn_ = 1;
  if (cursorRow_ < kScrollBottom) {
    ++cursorRow_;
    return;
  }
  // Rows 2 to 24 move to rows 1 to 23. The ranges overlap, which std::copy allows because the
  // destination begins before the source.
  std::copy(cells_.begin() + kScrollTop, cells_.begin() + kScrollBottom,
            cells_.begin() + kScrollTop - 1);
  cells_[kScrollBottom - 1].fill(' ');
  // Needed for a line end on row 25, which also scrolls and comes back to row 24.
  cursorRow_ = kScrollBottom;
}

void ScreenModel::clear() {
  for (auto& row : cells_) row.fill(' ');
  cursorRow_ = kScrollTop;
  cursorColumn_ = 1;
}

void ScreenModel::locate(std::optional<int> row, std::optional<int> column,
                         std::optional<int> shown, std::optional<int> start,
                         std::optional<int> stop) {
  // Runs before anything is stored, so a 256 in one argument changes no setting.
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
  // Row and column are both checked before either is stored, so a bad column leaves the row alone
  // too.
  if (row && (*row < kScrollTop || (*row > kScrollBottom && *row != kScreenRows))) {
    raiseError(Error::IllegalFunctionCall);
  }
  if (column && (*column < 1 || *column > kScreenColumns)) raiseError(Error::IllegalFunctionCall);
  if (row) cursorRow_ = *row;
  if (column) cursorColumn_ = *column;
}

void ScreenModel::showEnd() {
  cells_[kScreenRows - 1].fill(' ');
  cursorVisible_ = true;
}

void ScreenModel::writeByte(unsigned char byte) {
  switch (byte) {
    case kBell:
      ++bells_;
      break;
    case kTab:
      // Writes at least one space: column 9 goes to 17, while column 81 wraps first and ends at
      // column 9 of the next row.
      do {
        writeGlyph(' ');
      } while ((cursorColumn_ - 1) % kTabWidth != 0);
      break;
    case kLineFeed:
    case kCarriageReturn:
      lineEnd();
      break;
    case kHome:
      cursorRow_ = kScrollTop;
      cursorColumn_ = 1;
      break;
    case kFormFeed:
      clear();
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
      writeGlyph(byte);
  }
}

void ScreenModel::writeGlyph(unsigned char byte) {
  if (cursorColumn_ > kScreenColumns) lineEnd();
  cells_[cursorRow_ - 1][cursorColumn_ - 1] = byte;
  ++cursorColumn_;
}

// From the last column (or a full row) to column 1 of the next row, but not
// below the scrolling rows: there the cursor stays.
void ScreenModel::cursorRight() {
  if (cursorColumn_ < kScreenColumns) {
    ++cursorColumn_;
  } else if (cursorRow_ < kScrollBottom) {
    ++cursorRow_;
    cursorColumn_ = 1;
  }
}

// From column 1 to the last column of the row above, but not above the
// scrolling rows. A full row steps back onto its last column.
void ScreenModel::cursorLeft() {
  if (cursorColumn_ > 1) {
    --cursorColumn_;
  } else if (cursorRow_ > kScrollTop) {
    --cursorRow_;
    cursorColumn_ = kScreenColumns;
  }
}

}  // namespace kelpod3
