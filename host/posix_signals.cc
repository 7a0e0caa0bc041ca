/*
 * Turns asynchronous signals into bits that the program collects when it is ready. The handler
 * installed by watch shares two process-wide atomics with the methods, since a handler receives no
 * object.
 */
#include "host/posix_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

#include "host/posix_stack_guard.h"

namespace kelpod3 {

namespace {

std::atomic<unsigned> pendingSignals{0};
std::atomic<int> signalWakeFd{-1};
static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

unsigned signalBit(int signal) {
  // SIGTERM, at index 1, gives 2; an unwatched signal gives 0.
  for (unsigned i = 0; i < std::size(kWatchedSignals); ++i) {
    if (kWatchedSignals[i] == signal) return 1u << i;
  }
  return 0;
}

// Async-signal-safe: sets a bit and wakes a waiting poll.
void recordSignal(int signal) {
  // The interrupted code may be about to read errno, which write can change.
  int savedErrno = errno;
  pendingSignals.fetch_or(signalBit(signal));
  int fd = signalWakeFd.load();
  if (fd >= 0) {
    char byte = 0;
    ssize_t ignored = write(fd, &byte, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

}  // namespace

PosixSignals::~PosixSignals() {
  int ours = wakePipe_.writeEnd();
  // Clears the descriptor only if it is still this object's.
  signalWakeFd.compare_exchange_strong(ours, -1);
}

void PosixSignals::watch() {
  guardStackLimit();
  // Stored before the handlers exist, so the first signal can already wake a poll.
  signalWakeFd.store(wakePipe_.writeEnd());
  struct sigaction action {};
  action.sa_handler = recordSignal;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART, an interrupted blocking read or write fails with EINTR.
  action.sa_flags = 0;
  for (int signal : kWatchedSignals) sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

int PosixSignals::take() {
  if (pendingSignals.load(std::memory_order_relaxed) == 0) return 0;
  for (int signal : kWatchedSignals) {
    unsigned bit = signalBit(signal);
    // Clears and tests in one atomic step: from 3, SIGINT is returned and 2 stays.
    if (pendingSignals.fetch_and(~bit) & bit) return signal;
  }
  return 0;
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
  // While blocked, a raised signal would only stay pending.
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace kelpod3
