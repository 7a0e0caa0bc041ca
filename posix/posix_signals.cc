#include "posix/posix_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace kelpod3 {

namespace {

// One bit for each signal number (1 to 64), and for each the number of its
// arrival, which orders the pending ones.
constexpr int kMaxSignal = 64;
std::atomic<std::uint64_t> pendingSignals{0};
std::atomic<std::uint64_t> arrivals[kMaxSignal + 1];
std::atomic<std::uint64_t> nextArrival{1};
std::atomic<int> signalWakeFd{-1};
// The signals that watch set up, whose flag a recorded signal sets.
std::atomic<PosixSignals*> watchingSignals{nullptr};
// The process was started with SIGTSTP ignored: a stop asked for is dropped.
std::atomic<bool> stopIgnored{false};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<PosixSignals*>::is_always_lock_free);

std::uint64_t signalBit(int signal) {
  return signal >= 1 && signal <= kMaxSignal ? std::uint64_t{1} << (signal - 1) : 0;
}

// Every watched signal.
template <typename Visit>
void forEachWatchedSignal(Visit visit) {
  for (int signal : kWatchedSignals) visit(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
}

bool startedIgnored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == SIG_IGN;
}

void setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// Catches `signal` with `handler`, unless the process was started with it
// ignored (nohup, a background job): then it stays ignored.
void catchUnlessIgnored(int signal, void (*handler)(int)) {
  if (!startedIgnored(signal)) setDisposition(signal, handler);
}

sigset_t onlySignal(int signal) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  return only;
}

// Takes `signal` if it is pending, blocked, for this thread or the process.
bool takePending(int signal) {
  const sigset_t only = onlySignal(signal);
  const timespec now{};
  return sigtimedwait(&only, nullptr, &now) == signal;
}

bool stopPending() {
  sigset_t pending;
  return sigpending(&pending) == 0 && sigismember(&pending, SIGTSTP) == 1;
}

}  // namespace

void addStopSignals(sigset_t& set) {
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
}

void addWatchedSignals(sigset_t& set) {
  forEachWatchedSignal([&](int signal) { sigaddset(&set, signal); });
}

// Async-signal-safe: records the signal's arrival unless it is pending
// already (a repeat merges with it), sets the flag and wakes a waiting poll.
void PosixSignals::recordSignal(int signal) {
  int savedErrno = errno;
  const std::uint64_t bit = signalBit(signal);
  if (bit != 0 && (pendingSignals.load() & bit) == 0) {
    arrivals[signal].store(nextArrival.fetch_add(1));
    pendingSignals.fetch_or(bit);
  }
  if (PosixSignals* watching = watchingSignals.load()) watching->noteArrival();
  int fd = signalWakeFd.load();
  if (fd >= 0) {
    char byte = 0;
    ssize_t ignored = write(fd, &byte, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

PosixSignals::~PosixSignals() {
  int ours = wakePipe_.writeEnd();
  signalWakeFd.compare_exchange_strong(ours, -1);
  PosixSignals* self = this;
  watchingSignals.compare_exchange_strong(self, nullptr);
}

void PosixSignals::watch() {
  signalWakeFd.store(wakePipe_.writeEnd());
  watchingSignals.store(this);
  forEachWatchedSignal([](int signal) { catchUnlessIgnored(signal, recordSignal); });
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

// The pending signal of the earliest arrival. A signal that arrives
// meanwhile is the later one.
int PosixSignals::take() {
  const std::uint64_t pending = pendingSignals.load();
  if (pending == 0) return 0;
  int oldest = 0;
  for (int signal = 1; signal <= kMaxSignal; ++signal) {
    if ((pending & signalBit(signal)) != 0 &&
        (oldest == 0 || arrivals[signal].load() < arrivals[oldest].load())) {
      oldest = signal;
    }
  }
  pendingSignals.fetch_and(~signalBit(oldest));
  return oldest;
}

bool PosixSignals::pending() {
  return pendingSignals.load(std::memory_order_relaxed) != 0;
}

void PosixSignals::endBy(int signal) {
  setDisposition(signal, SIG_DFL);
  const sigset_t only = onlySignal(signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

// A continue is followed whatever the process was started with: its default
// action, blocked, keeps it pending.
void PosixSignals::watchStops() {
  stopIgnored = startedIgnored(SIGTSTP);
  if (!stopIgnored) setDisposition(SIGTSTP, SIG_DFL);
  setDisposition(SIGCONT, SIG_DFL);
  sigset_t stops;
  sigemptyset(&stops);
  addStopSignals(stops);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

// The kernel keeps at most one of the two pending, the later one.
StopEvent PosixSignals::takeStop() {
  if (stopPending()) {
    if (!stopIgnored) return StopEvent::Stop;
    takePending(SIGTSTP);
  }
  return takePending(SIGCONT) ? StopEvent::Continued : StopEvent::None;
}

// The pending stop, unblocked in this thread only, is delivered to it with
// its default action before the call returns, and stops the process; a
// continue that came meanwhile has discarded it, and in an orphaned process
// group the kernel drops it. The continue, pending afterwards, is taken.
void PosixSignals::stopProcess() {
  const sigset_t stop = onlySignal(SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  takePending(SIGCONT);
}

}  // namespace kelpod3
