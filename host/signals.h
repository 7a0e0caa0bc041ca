// Signals: the signals that end a run (every one whose default action ends
// the process and that a program may catch: SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF and the like),
// recorded when they arrive and taken by the program in its own time, and
// the end of the process by one of them; and the stops and continues of the
// process (SIGTSTP, SIGCONT), for whoever puts the terminal back around them.
// A signal that the process was started with set to be ignored stays ignored.
//
// Threads: pending may be called from any thread (a stream wait of the
// drawing thread asks it); watch, take, takeArrived and endBy from the
// program's thread;
// watchStops, takeStops and stopProcess from the one thread that handles the
// stops. What watch sets up are the process's signal dispositions, which
// outlive the call by their nature: from then on the watched signals are
// recorded.
#pragma once

#include <atomic>

namespace kelpod3 {

// What happened to the process since the last look: a stop was asked for
// (SIGTSTP), and it was continued (SIGCONT, after a stop that nobody could
// catch, SIGSTOP, or after a stop asked for).
struct StopEvents {
  bool stopWanted = false;
  bool continued = false;
};

class Signals {
 public:
  virtual ~Signals() = default;

  // The run begins: the ending signals are caught and recorded from now on,
  // and a watched signal ends a key wait. Called once per run.
  virtual void watch() = 0;
  // The oldest recorded signal, forgotten now; 0 when none is pending.
  virtual int take() = 0;
  // Whether a watched signal is recorded and not taken yet.
  virtual bool pending() = 0;
  // Ends the process by `signal` with that signal's default action, as if it
  // had never been caught, so that the parent sees a child killed by it. The
  // real host does not return; a test's host records the signal and returns.
  virtual void endBy(int signal) = 0;

  // From now on SIGTSTP does not stop the process but is recorded, and so is
  // SIGCONT; takeStops hands them out and forgets them.
  virtual void watchStops() = 0;
  virtual StopEvents takeStops() = 0;
  // Stops the process as SIGTSTP's default action does, and returns once it
  // is continued; that continue is not recorded.
  virtual void stopProcess() = 0;

  // take for the check made before every statement, at the cost of reading
  // a flag while no signal came: the flag is set each time a signal is
  // recorded, so a signal is taken at the first call after it arrived.
  int takeArrived() {
    if (!arrived_.load(std::memory_order_acquire)) return 0;
    arrived_.store(false, std::memory_order_relaxed);
    const int signal = take();
    if (pending()) noteArrival();  // more are waiting: the next call takes one
    return signal;
  }

 protected:
  // Called by the implementation after it recorded a signal, from a signal
  // handler too: it only stores to a lock-free atomic.
  void noteArrival() { arrived_.store(true, std::memory_order_release); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free);
  std::atomic<bool> arrived_{false};
};

}  // namespace kelpod3
