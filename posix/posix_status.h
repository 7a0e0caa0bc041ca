// How the POSIX host reads the result of a system call: errno reduced to a
// HostStatus, and calls retried when a signal cut them short.
#pragma once

#include <cerrno>

#include "host/host_types.h"

namespace kelpod3 {

HostStatus statusOf(int error);

template <typename Call>
auto retryInterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace kelpod3
