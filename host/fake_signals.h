// FakeSignals: the break and termination signals of the fake host, queued by
// the test and handed out oldest first. A raised signal also ends a key wait
// of the terminal, as a real one does. Every method is safe to call from
// several threads.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "host/fake_terminal.h"

namespace kelpod3 {

class FakeSignals {
 public:
  explicit FakeSignals(FakeTerminal& terminal) : terminal_(terminal) {}

  void raise(int signal);
  bool watched() const;
  // Whether a raised signal is not taken yet (the take hook does not run).
  bool pending() const;
  // Runs before each take; a nonzero result is raised first.
  void onTake(std::function<int()> hook);

  // The signal calls of the host. endBy records the signal the run ended by.
  void watch();
  int take();
  void endBy(int signal);
  // The signal of the last endBy, or 0.
  int endedBy() const;

 private:
  FakeTerminal& terminal_;
  mutable std::mutex mutex_;
  std::deque<int> pending_;
  bool watched_ = false;
  std::function<int()> takeHook_;
  int endedBy_ = 0;
};

}  // namespace kelpod3
