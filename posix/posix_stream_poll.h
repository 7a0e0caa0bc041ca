// PosixStreamPoll: the wait of a stream of the POSIX host (a FIFO, a device,
// a pipe, a standard stream that is no regular file) until it is ready for
// reading or writing. It polls in slices beside the wake-up pipe of the
// signals and asks the caller's StreamWait, between slices, whether to give
// up. Shared by the file system and the terminal; safe from every thread.
#pragma once

#include "host/clock.h"
#include "host/host_types.h"
#include "host/signals.h"
#include "host/stream_wait.h"
#include "posix/posix_wake_pipe.h"

namespace kelpod3 {

class PosixStreamPoll {
 public:
  PosixStreamPoll(Signals& signals, PosixWakePipe& wakePipe, Clock& clock)
      : signals_(signals), wakePipe_(wakePipe), clock_(clock) {}

  // Until `fd` is ready for `events` (poll's, or has an error or hang-up for
  // the call to tell): Ok, or the status `wait` gave up with. A stream that
  // is ready is served even when the wait is given up.
  HostStatus waitFor(int fd, short events, StreamWait& wait);

 private:
  Signals& signals_;
  PosixWakePipe& wakePipe_;
  Clock& clock_;
};

}  // namespace kelpod3
