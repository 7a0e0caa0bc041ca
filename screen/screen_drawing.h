// The drawing of the console's screen on the terminal, beside the program,
// through a TerminalBackend: every change is handed to the backend, which
// draws it at once or leaves it for later (AnsiTerminal: at the pace of
// DrawPace); a drawing thread asks it every drawing interval to draw what it
// left once the screen has gone quiet, so that the terminal never lags behind
// a program that waits (for a slow input, say) or works on without printing.
// The thread also follows the stops of the process (StopFollower): the
// terminal is put back before a stop and the screen drawn anew after it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "host/host.h"
#include "screen/screen_model.h"
#include "screen/stop_follower.h"
#include "screen/terminal_backend.h"

namespace kelpod3 {

// Changes and drawings take turns under one lock: every change of the screen
// goes through `change` while the thread may run. The thread is started once
// by start (through the host) and ends with stop or the destruction.
class ScreenDrawing {
 public:
  // Draws `screen` through `view`.
  ScreenDrawing(Host& host, TerminalBackend& view, const ScreenModel& screen);
  ~ScreenDrawing();
  ScreenDrawing(const ScreenDrawing&) = delete;
  ScreenDrawing& operator=(const ScreenDrawing&) = delete;

  // Runs `apply`, which changes the screen, under the lock; then the change
  // (and a bell it wrote) is drawn or left for later, also when `apply`
  // throws after changing part of it.
  template <typename Apply>
  void change(Apply&& apply) {
    std::lock_guard lock(mutex_);
    try {
      apply();
    } catch (...) {
      changed();
      throw;
    }
    changed();
  }

  // Starts the drawing thread, once; false when the host could not start it
  // (the screen is then drawn only by changes, flush and drawEnd).
  bool start();
  // Draws now a change left for later, or the whole screen when the terminal's
  // size changed.
  void flush();
  // The pause mark shown or taken away (TerminalBackend::setPaused).
  void showPaused(bool paused);
  // Ends the thread for good: the screen may change from then on without the
  // lock.
  void stop();
  // The last drawing at the end of the run, after stop (TerminalBackend::restore).
  void drawEnd();

 private:
  void changed();
  void drawWhenQuiet();
  void followStops();

  Host& host_;
  const ScreenModel& screen_;
  TerminalBackend& view_;
  StopFollower stops_;
  std::uint64_t bellsRung_ = 0;  // the screen's bells passed on to the view
  // What the thread shares with the program, guarded by mutex_ with the screen and the view.
  std::mutex mutex_;
  std::unique_ptr<Wakeup> wake_;
  std::optional<ThreadHandle> thread_;  // while the thread runs
  bool started_ = false;                // start was called
  bool stopped_ = false;
};

}  // namespace kelpod3
