#include "posix/posix_stream_poll.h"

#include <poll.h>

namespace kelpod3 {

namespace {
// A wait of a stream looks at the signals at least this often, also when
// another thread took the wake-up of a signal.
constexpr int kWaitSliceMillis = 100;
}  // namespace

HostStatus PosixStreamPoll::waitFor(int fd, short events, StreamWait& wait) {
  const int wakeRead = wakePipe_.readEnd();
  for (;;) {
    const HostStatus givenUp = wait.givenUp(clock_, signals_.pending());
    pollfd fds[] = {{fd, events, 0}, {wakeRead, POLLIN, 0}};
    const nfds_t count = wakeRead >= 0 ? 2 : 1;
    const int ready = poll(fds, count, givenUp == HostStatus::Ok ? kWaitSliceMillis : 0);
    if (ready > 0 && fds[0].revents != 0) return HostStatus::Ok;
    if (ready > 0 && count == 2 && fds[1].revents != 0) wakePipe_.drain();
    if (givenUp != HostStatus::Ok) return givenUp;
  }
}

}  // namespace kelpod3
