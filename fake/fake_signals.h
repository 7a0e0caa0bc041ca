// FakeSignals: the break and termination signals of the fake host, raised by
// the test and handed out in the order they arrived, a repeat of a pending
// one merged with it, as the real host does. A signal raised before watch
// ends the fake process as its default action would: it is recorded as the
// one the process ended by, and nothing is pending. A raised signal also
// ends a key wait of the terminal, as a real one does (the terminal asks for
// it with onRaise). endBy records the signal the run ended by and returns.
// Every method is safe to call from several threads.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "fake/fake_thread_rules.h"
#include "host/signals.h"
#include "host/stream_wait.h"

namespace kelpod3 {

class FakeSignals : public Signals {
 public:
  void raise(int signal);
  bool watched() const;
  // Runs after each raise, outside the signals' lock.
  void onRaise(std::function<void()> listener);
  // The signal of the last endBy, or of a raise before watch; 0 when none.
  int endedBy() const;
  // A stop asked for from outside (SIGTSTP) and a continue (SIGCONT): of the
  // two the later one is pending, as the kernel keeps them. stopProcess
  // obeys a pending stop and returns at once, as if continued from outside.
  void raiseStop();
  void raiseContinue();
  bool stopsWatched() const;
  int processStops() const;  // the stops obeyed

  // How a wait of a stream that never gives nor takes a byte ends:
  // Interrupted while a signal is pending during the run, Stalled in the
  // closing; a wait that the real host would never end ends Stalled as well,
  // so that a test cannot hang.
  HostStatus stalledWaitEnd(const StreamWait& wait);

  // Signals. pending: a raised signal is not taken yet.
  void watch() override;
  int take() override;
  bool pending() override;
  void endBy(int signal) override;
  void watchStops() override;
  StopEvent takeStop() override;
  void stopProcess() override;

 private:
  FakeThreadRules rules_;
  mutable std::mutex mutex_;
  std::deque<int> pending_;
  bool watched_ = false;
  std::vector<std::function<void()>> raiseListeners_;
  int endedBy_ = 0;
  bool stopsWatched_ = false;
  bool stopPending_ = false;
  bool continuePending_ = false;
  int processStops_ = 0;
};

}  // namespace kelpod3
