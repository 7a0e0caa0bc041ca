// The keyboard watch: a thread beside the program that reads keys from a
// terminal on standard input, while standard output is that terminal too,
// and only records them; the program reacts to
// them in `takeEvents`, called by the statement check. Keys: Ctrl+S pauses
// (the next other key resumes), Ctrl+P toggles the printer echo. Ctrl+C,
// SIGTERM and SIGHUP arrive as signals through the host and end the run.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "host/host.h"
#include "screen/stop_follower.h"

namespace kelpod3 {

class Console;

class KeyboardWatch {
 public:
  static constexpr unsigned char kPauseKey = 0x13;        // Ctrl+S
  static constexpr unsigned char kPrinterEchoKey = 0x10;  // Ctrl+P

  KeyboardWatch(Host& host, Console& console);
  ~KeyboardWatch();
  KeyboardWatch(const KeyboardWatch&) = delete;
  KeyboardWatch& operator=(const KeyboardWatch&) = delete;

  // Whether the terminal is the program's: standard input and standard
  // output are both terminals. Only then are keys watched and the closing
  // prompt shown; otherwise whoever reads the output (a pager) owns it.
  static bool interactive(Host& host);

  // Catches the break signals and, when the run is interactive, puts the
  // terminal in key mode and starts the reading thread; otherwise the
  // terminal is left exactly as it is. False when the host could not start
  // the thread: the terminal's modes are then back as they were.
  bool start();
  // Stops the thread and puts the terminal's modes back.
  void stop();

  // Records one key as the thread does (tests call it directly).
  void record(unsigned char key);

  // Takes the recorded events in turn: toggles the echo, holds the program
  // during a pause. Returns the signal that ends the run, or 0. Inline: the
  // statement check asks before every statement, and mostly nothing waits;
  // then it reads two flags and calls into neither the host nor the keys.
  int takeEvents() {
    if (int signal = signals_.takeArrived()) return signal;
    return keysWaiting_ ? takeKeys() : 0;
  }

  // For the closing prompt: forget typed keys (only those the watch owns),
  // then wait for one key, the end of the input, or a signal. Returns the
  // signal that ended the wait (the break key's among them), else 0; returns
  // at once when nothing can be typed.
  void discardKeys();
  int waitForKey();

 private:
  void readKeys();
  // Reacts to the keys recorded so far.
  int takeKeys();
  std::optional<unsigned char> nextKey();
  int pause();
  int holdUntilKey();

  Host& host_;
  Signals& signals_;  // host_.signals, taken before every statement
  Console& console_;
  StopFollower stops_;         // on a terminal that shows no drawn screen
  bool watchingKeys_ = false;  // the reading thread runs
  bool followsStops_ = false;  // the reading thread follows the stops
  ThreadHandle reader_ = 0;
  std::mutex mutex_;
  const std::unique_ptr<Wakeup> keyArrived_;
  std::deque<unsigned char> keys_;       // guarded by mutex_
  bool stopping_ = false;                // guarded by mutex_
  std::atomic<bool> inputEnded_{false};  // set by the thread when the input ended
  std::atomic<bool> keysWaiting_{false};
};

}  // namespace kelpod3
