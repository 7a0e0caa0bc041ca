#include "posix/posix_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

extern char** environ;

namespace kelpod3 {

// A standard descriptor that the parent left closed is opened on /dev/null,
// so that none of the program's own descriptors takes its number (standard
// input then reads as empty, output goes nowhere).
PosixHostParts::StandardDescriptors::StandardDescriptors() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

// The block of NAME=VALUE strings the process has; the program changes none.
Environment PosixHostParts::processEnvironment() {
  std::size_t count = 0;
  while (environ && environ[count]) ++count;
  return Environment{std::span<const char* const>(environ, count)};
}

}  // namespace kelpod3
