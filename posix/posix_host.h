// PosixHost: the Host of a Linux process, made of its parts: the file system
// (posix/posix_file_system.h), the terminal and standard streams
// (posix/posix_terminal.h), the signals (posix/posix_signals.h), the clock
// with its threads (posix/posix_clock.h) and the environment, read once. The
// parts that wait on streams share the wake-up pipe of the signals and the
// stream poll. When the host is made, standard descriptors left closed are
// opened on /dev/null; no signal handler is installed until a run asks for
// the guard against a stack that runs out (guardStack) or watches the
// signals.
#pragma once

#include "host/environment.h"
#include "host/host.h"
#include "posix/posix_clock.h"
#include "posix/posix_file_system.h"
#include "posix/posix_signals.h"
#include "posix/posix_stack_guard.h"
#include "posix/posix_stream_poll.h"
#include "posix/posix_terminal.h"
#include "posix/posix_wake_pipe.h"

namespace kelpod3 {

// The parts, made before the Host that refers to them, in the order they
// need each other.
class PosixHostParts {
 protected:
  // Opens the standard descriptors left closed, before a part takes one.
  struct StandardDescriptors {
    StandardDescriptors();
  };
  static Environment processEnvironment();

  StandardDescriptors standardDescriptors_;
  Environment environment_ = processEnvironment();
  PosixWakePipe wakePipe_;
  PosixClock clock_;
  PosixSignals signals_{wakePipe_};
  PosixStreamPoll poll_{signals_, wakePipe_, clock_};
  PosixTerminal terminal_{poll_, wakePipe_};
  PosixFileSystem files_{poll_};
};

class PosixHost : private PosixHostParts, public Host {
 public:
  PosixHost() : Host{files_, terminal_, signals_, clock_, environment_} {}
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  // From here on a fault on the stack of the calling thread (its limit
  // reached) ends the process with status 255 and its message, the
  // terminal's modes put back (posix/posix_stack_guard.h). A run asks for it
  // before it makes anything, the host included, so that no part of it
  // meets the limit unguarded.
  static void guardStack() { guardStackLimit(); }
};

}  // namespace kelpod3
