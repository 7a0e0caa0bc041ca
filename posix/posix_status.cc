/*
 * Sorts errno values into the coarser HostStatus by a pure switch, so the caller must pass errno
 * before another call overwrites it.
 */
#include "posix/posix_status.h"

namespace kelpod3 {

HostStatus statusOf(int error) {
  switch (error) {
    case ENOENT:
      return HostStatus::NotFound;
    case EEXIST:
      return HostStatus::Exists;
    case ENOTDIR:
    case ELOOP:
      return HostStatus::NoSuchDirectory;
    case EISDIR:
      return HostStatus::IsDirectory;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return HostStatus::AccessDenied;
    // Terminal writes retry EAGAIN themselves, so from there it never arrives here as Locked.
    case EAGAIN:
      return HostStatus::Locked;
    case ENOSPC:
    case EDQUOT:
      return HostStatus::NoSpace;
    case EMFILE:
    case ENFILE:
      return HostStatus::TooManyOpen;
    case ENAMETOOLONG:
      return HostStatus::NameTooLong;
    case EIO:
      return HostStatus::IoError;
    case ENOMEM:
      return HostStatus::NoResources;
    case ENXIO:
    case ENODEV:
      return HostStatus::NoDevice;
    case EPIPE:
      return HostStatus::BrokenPipe;
    // Zero lands here too and gives Other, not Ok, so call this only after a failure.
    default:
      return HostStatus::Other;
  }
}

}  // namespace kelpod3
