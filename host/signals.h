// Signals: the signals that end a run (every one whose default action ends
// the process and that a program may catch: SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF and the like),
// recorded when they arrive and taken by the program in its own time, and
// the end of the process by one of them; and the stops and continues of the
// process (SIGTSTP, SIGCONT), for whoever puts the terminal back around them.
// A signal that the process was started with set to be ignored stays ignored.
//
// Threads: pending may be called from any thread (a stream wait of the
// drawing thread asks it); watch, take, takeArrived, endBy and watchStops
// from the program's thread; takeStop and stopProcess from the one thread
// that follows the stops. What watch sets up are the process's signal
// dispositions, which outlive the call by their nature: from then on the
// watched signals are recorded.
#pragma once

#include <atomic>

namespace kelpod3 {

// What the one thread that follows the stops is to do now.
enum class StopEvent {
  None,
  // A stop was asked for (SIGTSTP) and no continue came after it. It stays
  // asked for until stopProcess obeys it or a continue takes it back.
  Stop,
  // The process was continued (SIGCONT) since the last look, and no stop was
  // asked for after that: after a stop that nobody could catch (SIGSTOP), or
  // a continue that came before the stop it followed was obeyed.
  Continued,
};

class Signals {
 public:
  virtual ~Signals() = default;

  // The run begins: the ending signals are caught and recorded from now on,
  // and a watched signal ends a key wait. Called once per run. Before it, a
  // signal has the action the process started with: an ending signal ends
  // the process there and then.
  virtual void watch() = 0;
  // The pending signal that arrived first, forgotten now; 0 when none is
  // pending. A signal that arrives again while it is pending is recorded
  // once, as the system itself merges the repeats of a pending signal.
  virtual int take() = 0;
  // Whether a watched signal is recorded and not taken yet.
  virtual bool pending() = 0;
  // Ends the process by `signal` with that signal's default action, as if it
  // had never been caught, so that the parent sees a child killed by it. The
  // real host does not return; a test's host records the signal and returns.
  virtual void endBy(int signal) = 0;

  // From now on SIGTSTP does not stop the process but waits for the
  // follower, and SIGCONT is recorded, also when the process was started with
  // it ignored. Of a stop and a continue the later one wins, however close
  // together they come: a continue takes back a stop asked for before it that
  // was not obeyed yet, and a stop asked for after a continue is to be obeyed.
  // Called once, before the follower's thread starts.
  virtual void watchStops() = 0;
  // What the follower is to do; Continued is handed out once.
  virtual StopEvent takeStop() = 0;
  // Obeys the stop that takeStop handed out: stops the process as SIGTSTP's
  // default action does and returns once it is continued. Returns at once
  // when a continue took the stop back meanwhile, or when the stop would stop
  // nothing (an orphaned process group, which no shell can continue). Either
  // way the continue is not handed out again: the follower sets the terminal
  // again after this call.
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
