// The console: one screen of 25 rows of 80 one-byte cells with its print
// position and cursor, drawn on the terminal when standard output is one, and
// raw console text on standard output when it is not (`redirected`).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "screen/terminal_view.h"

namespace kelpod3 {

// The run starts on a blank screen with the print position at row 1, column
// 1 and the cursor hidden. Rows 1 to 24 scroll; row 25 is reached only by
// locate. Every cell shows in the one colour attribute, light grey on black. Redirected, console
// text goes out as its bytes, every line end and every CR or LF in the text as CR LF; the print
// column counts every other byte since the last line end (tabs and the other control bytes count
// one each) and nothing wraps. Standard output is buffered and written in blocks; flush and restore
// write out all of it.
//
// On a terminal the screen is drawn at most once per drawing interval while it changes. A change
// left for later is drawn by a drawing thread (started by startDrawing, through the host) once the
// screen has gone a whole interval without changing, so that the terminal never lags behind a
// program that waits (for a slow input, say) or works on without printing. Changes and drawings
// take turns under one lock; the thread ends with restore.
class Console {
 public:
  explicit Console(Host& host);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // One byte of console text. On the screen bytes 32 to 255 and most
  // control bytes are glyphs; 7 rings the bell, 9 moves to the next tab stop
  // (every 8 columns) with spaces, 10 and 13 end the line, 11 homes the
  // cursor, 12 clears the screen, 28 to 31 move the cursor right, left, up
  // and down within the scrolling rows.
  void writeByte(unsigned char byte);
  void writeBytes(std::string_view bytes);
  // Column 1 of the next row; a line end on row 24 or 25 scrolls rows 1 to
  // 24 up and leaves the print position on row 24, row 25 unchanged.
  void lineEnd();
  // The print column counted from 0: cursorColumn - 1 on the screen.
  int printColumn() const;

  // Fills all 25 rows with spaces and puts the print position at row 1,
  // column 1.
  void clearScreen();
  // Each argument may be omitted. Error 5 for an argument outside 0 to 255,
  // a shown flag other than 0 and 1, a scan line above 31, a stop line
  // without a start line, a row outside 1 to 25 or a column outside 1 to 80.
  // Cursor settings are checked and kept in order (shown, start, stop), and
  // stay set when the position is refused.
  void locate(std::optional<int> row, std::optional<int> column, std::optional<int> shown,
              std::optional<int> start, std::optional<int> stop);

  // While the printer echo is on, every byte written to the console also
  // goes to standard error, each CR, LF and line end as CR LF, bytes 7, 9 and
  // 12 as they are and every other byte as its glyph (no byte of the text can
  // drive a terminal there); wraps of full rows are not echoed. The echo is
  // buffered like standard output and written out with it.
  void togglePrinterEcho();
  bool printerEcho() const { return echoOn_; }

  // Starts the drawing thread on a terminal, once; false when the host could
  // not start it (the screen is then drawn only by changes, flush and restore).
  bool startDrawing();

  // Makes everything so far visible: buffered output written, the screen drawn.
  void flush();
  // The end of the run: row 25 filled with spaces, the cursor shown at the
  // print position, the terminal's output state put back, everything written.
  void restore();

  bool redirected() const { return redirected_; }

  // Console text that standard output did not take: the first failure's
  // status and the bytes lost in all. A write that a pending signal cut
  // short loses nothing yet: its rest is written with the next, or at
  // restore. A pipe whose reader has gone (BrokenPipe) is lost without a
  // record, as the reader wanted no more.
  struct OutputLoss {
    HostStatus status = HostStatus::Ok;
    std::size_t bytes = 0;
  };
  const OutputLoss& outputLoss() const { return outputLoss_; }

  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorStartLine() const { return cursorStartLine_; }
  int cursorStopLine() const { return cursorStopLine_; }
  // The byte in a cell, row 1 to 25, column 1 to 80.
  unsigned char cell(int row, int column) const { return cells_[row - 1][column - 1]; }

 private:
  static constexpr int kScrollTop = 1;
  static constexpr int kScrollBottom = kScreenRows - 1;
  static constexpr std::size_t kBufferSize = 8192;

  void screenByte(unsigned char byte);
  void screenGlyph(unsigned char byte);
  void screenLineEnd();
  void blankScreen();
  void cursorRight();
  void cursorLeft();
  void redirectedBytes(std::string_view bytes);
  void redirectedLineEnd();
  void advanceRedirectedColumn(std::size_t bytes);
  void echo(std::string_view bytes);
  void echoLineEnd();
  std::unique_lock<std::mutex> lockScreen();
  void screenChanged();
  void drawWhenQuiet();
  void stopDrawer();
  ScreenCursor cursor() const;
  void writeOutOutput();
  void noteOutputLoss(HostStatus status, std::size_t bytes);
  void writeOutEcho();

  Host& host_;
  const bool redirected_;
  const bool utf8_;
  ScreenCells cells_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = false;
  int cursorStartLine_ = 7;
  int cursorStopLine_ = 7;
  int redirectedColumn_ = 0;
  std::string output_;  // redirected console text not written yet
  OutputLoss outputLoss_;
  bool echoOn_ = false;
  std::string echo_;  // echo not written yet
  std::unique_ptr<TerminalView> view_;
  // The drawing thread and what it shares with the program, guarded by screenMutex_ with the
  // cells, the print position and the view.
  std::mutex screenMutex_;
  std::unique_ptr<Wakeup> drawerWake_;
  std::optional<ThreadHandle> drawer_;  // while the thread runs
  bool drawerStarted_ = false;          // startDrawing was called
  bool drawerStopped_ = false;
};

}  // namespace kelpod3
