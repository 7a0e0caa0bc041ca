/*
 * A wake leaves a byte that keeps the read end ready for poll until a drain empties the pipe.
 */
#include "posix/posix_wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace kelpod3 {

PosixWakePipe::PosixWakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    read_ = fds[0];
    write_ = fds[1];
  }
}

PosixWakePipe::~PosixWakePipe() {
  if (read_ >= 0) close(read_);
  if (write_ >= 0) close(write_);
}

void PosixWakePipe::wake() {
  if (write_ < 0) return;
  char byte = 0;
  ssize_t ignored = write(write_, &byte, 1);
  (void)ignored;
}

void PosixWakePipe::drain() {
  char drain[64];
  // Being non-blocking, the read fails once the pipe is empty, which ends the loop.
  while (read(read_, drain, sizeof drain) > 0) {
  }
}

}  // namespace kelpod3
