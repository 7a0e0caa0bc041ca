/*
 * Maps the status of a failed write to a short phrase for messages, with one general phrase for
 * each status that has no wording of its own.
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
    // Listed without a default, so that a compiler checking switches over enums can point out a
    // status added later.
    case HostStatus::Ok:
    case HostStatus::NotFound:
    case HostStatus::Exists:
    case HostStatus::NoSuchDirectory:
    case HostStatus::IsDirectory:
    case HostStatus::Locked:
    case HostStatus::DirectoryFull:
    case HostStatus::TooManyOpen:
    case HostStatus::NameTooLong:
    case HostStatus::NoResources:
    case HostStatus::NoDevice:
    case HostStatus::Interrupted:
    case HostStatus::Stalled:
    case HostStatus::Other:
      break;
  }
  return "the write failed";
}

}  // namespace kelpod3
