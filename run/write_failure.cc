/*
 * Turns the status of a failed write into fixed words, with a general phrase for a status that has
 * no case.
 */
#include "run/write_failure.h"

namespace kelpod3 {

const char* writeFailureWords(HostStatus status) {
  switch (status) {
    case HostStatus::NoSpace:
      return "the device is full";
    case HostStatus::AccessDenied:
      return "access denied";
    case HostStatus::IoError:
      return "input/output error";
    case HostStatus::BrokenPipe:
      return "the reader has gone";
    default:
      return "the write failed";
  }
}

}  // namespace kelpod3
