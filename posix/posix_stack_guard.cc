#include "posix/posix_stack_guard.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>

namespace kelpod3 {

namespace {

// The terminal's modes to put back, and the range of addresses the stack may
// grow into.
std::atomic<const termios*> modesToRestore{nullptr};
std::atomic<std::uintptr_t> stackTop{0};
std::atomic<std::uintptr_t> stackRoom{0};

constexpr char kStackMessage[] = "KELPOD3 cannot go on: the stack ran out.\n";
// Where the handler of SIGSEGV runs, when the stack has no room left.
alignas(16) char alternateStack[64 * 1024];

bool onStack(std::uintptr_t address) {
  constexpr std::uintptr_t kGuardRoom = 1 << 20;
  const std::uintptr_t top = stackTop.load();
  return address < top && top - address <= stackRoom.load() + kGuardRoom;
}

// Async-signal-safe: a fault on the stack is the stack's limit, which ends
// the run as an internal failure (255) with its message and the terminal's
// modes put back; any other fault keeps its default action.
void stackRanOut(int signal, siginfo_t* info, void*) {
  if (!onStack(reinterpret_cast<std::uintptr_t>(info->si_addr))) {
    std::signal(signal, SIG_DFL);
    return;  // the fault happens again, now with the default action
  }
  if (const termios* modes = modesToRestore.load()) tcsetattr(STDIN_FILENO, TCSADRAIN, modes);
  ssize_t ignored = write(STDERR_FILENO, kStackMessage, sizeof kStackMessage - 1);
  (void)ignored;
  _exit(255);
}

}  // namespace

void guardStackLimit() {
  int here = 0;
  stackTop.store(reinterpret_cast<std::uintptr_t>(&here));
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    stackRoom.store(limit.rlim_cur);
  } else {
    stackRoom.store(std::uintptr_t{8} << 20);
  }
  stack_t alternate{};
  alternate.ss_sp = alternateStack;
  alternate.ss_size = sizeof alternateStack;
  if (sigaltstack(&alternate, nullptr) != 0) return;
  struct sigaction action {};
  action.sa_sigaction = stackRanOut;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigaction(SIGSEGV, &action, nullptr);
}

void setModesToRestoreOnFault(const termios* modes) {
  modesToRestore.store(modes);
}

}  // namespace kelpod3
