#include "posix/posix_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace kelpod3 {

namespace {

// One bit for each signal number (1 to 64).
std::atomic<std::uint64_t> pendingSignals{0};
std::atomic<int> signalWakeFd{-1};
// The signals that watch set up, whose flag a recorded signal sets.
std::atomic<PosixSignals*> watchingSignals{nullptr};
// The stops and continues, bits of their own that no wait looks at.
constexpr unsigned kStopWanted = 1;
constexpr unsigned kContinued = 2;
std::atomic<unsigned> stopEvents{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<PosixSignals*>::is_always_lock_free);

std::uint64_t signalBit(int signal) {
  return signal >= 1 && signal <= 64 ? std::uint64_t{1} << (signal - 1) : 0;
}

// Every watched signal in the order take hands them out.
template <typename Visit>
void forEachWatchedSignal(Visit visit) {
  for (int signal : kWatchedSignals) visit(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
}

// Async-signal-safe.
void recordStop(int signal) {
  stopEvents.fetch_or(signal == SIGTSTP ? kStopWanted : kContinued);
}

bool startedIgnored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == SIG_IGN;
}

// Catches `signal` with `handler`, unless the process was started with it
// ignored (nohup, a background job): then it stays ignored.
void catchUnlessIgnored(int signal, void (*handler)(int)) {
  if (startedIgnored(signal)) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void addWatchedSignals(sigset_t& set) {
  forEachWatchedSignal([&](int signal) { sigaddset(&set, signal); });
}

// Async-signal-safe: sets a bit and the flag, and wakes a waiting poll.
void PosixSignals::recordSignal(int signal) {
  int savedErrno = errno;
  pendingSignals.fetch_or(signalBit(signal));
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

int PosixSignals::take() {
  if (pendingSignals.load(std::memory_order_relaxed) == 0) return 0;
  int taken = 0;
  forEachWatchedSignal([&](int signal) {
    const std::uint64_t bit = signalBit(signal);
    if (taken == 0 && (pendingSignals.fetch_and(~bit) & bit)) taken = signal;
  });
  return taken;
}

bool PosixSignals::pending() {
  return pendingSignals.load(std::memory_order_relaxed) != 0;
}

void PosixSignals::endBy(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void PosixSignals::watchStops() {
  catchUnlessIgnored(SIGTSTP, recordStop);
  catchUnlessIgnored(SIGCONT, recordStop);
}

StopEvents PosixSignals::takeStops() {
  if (stopEvents.load(std::memory_order_relaxed) == 0) return {};
  const unsigned events = stopEvents.exchange(0);
  return {(events & kStopWanted) != 0, (events & kContinued) != 0};
}

// The default action of SIGTSTP for a moment; when the process group is
// orphaned the kernel drops the signal and this returns at once.
void PosixSignals::stopProcess() {
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  stopEvents.fetch_and(~kContinued);
}

}  // namespace kelpod3
