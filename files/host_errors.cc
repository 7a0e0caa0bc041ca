/*
 * Maps the status of a failed host call to a numbered error, by plain switches that share no
 * state. openError is the general table; createError picks out the statuses it treats differently
 * and sends the rest through openError with 75 as the fallback. isHostLimit answers a separate
 * question and can hold for a status that has an error of its own in openError, such as IoError.
 * The switches name each status and have no default, so a compiler that checks enum switches can
 * report a newly added one.
 */
#include "files/host_errors.h"

namespace kelpod3 {

Error refusalError(HostStatus status) {
  return status == HostStatus::Locked ? Error::PermissionDenied : Error::PathFileAccessError;
}

Error openError(HostStatus status, Error otherwise) {
  switch (status) {
    case HostStatus::NoSuchDirectory:
      return Error::PathNotFound;
    case HostStatus::IsDirectory:
    case HostStatus::AccessDenied:
    case HostStatus::Exists:
      return Error::PathFileAccessError;
    case HostStatus::Locked:
      return Error::PermissionDenied;
    case HostStatus::NoDevice:
    case HostStatus::IoError:
      return Error::DeviceUnavailable;
    case HostStatus::Ok:
    case HostStatus::NotFound:
    case HostStatus::NoSpace:
    case HostStatus::DirectoryFull:
    case HostStatus::TooManyOpen:
    case HostStatus::NameTooLong:
    case HostStatus::NoResources:
    case HostStatus::BrokenPipe:
    case HostStatus::Interrupted:
    case HostStatus::Stalled:
    case HostStatus::Other:
      break;
  }
  return otherwise;
}

bool isHostLimit(HostStatus status) {
  switch (status) {
    case HostStatus::TooManyOpen:
    case HostStatus::NoResources:
    case HostStatus::IoError:
    case HostStatus::NameTooLong:
    case HostStatus::Other:
      return true;
    case HostStatus::Ok:
    case HostStatus::NotFound:
    case HostStatus::Exists:
    case HostStatus::NoSuchDirectory:
    case HostStatus::IsDirectory:
    case HostStatus::AccessDenied:
    case HostStatus::Locked:
    case HostStatus::NoSpace:
    case HostStatus::DirectoryFull:
    case HostStatus::NoDevice:
    case HostStatus::BrokenPipe:
    case HostStatus::Interrupted:
    case HostStatus::Stalled:
      break;
  }
  return false;
}

Error createError(HostStatus status) {
  switch (status) {
    // These three must be picked out before openError is asked, which would turn each of them into
    // the fallback 75 instead of 67.
    case HostStatus::DirectoryFull:
    case HostStatus::NoSpace:
    case HostStatus::TooManyOpen:
      return Error::TooManyFiles;
    case HostStatus::NotFound:
      return Error::FileNotFound;
    case HostStatus::Ok:
    case HostStatus::Exists:
    case HostStatus::NoSuchDirectory:
    case HostStatus::IsDirectory:
    case HostStatus::AccessDenied:
    case HostStatus::Locked:
    case HostStatus::NameTooLong:
    case HostStatus::IoError:
    case HostStatus::NoResources:
    case HostStatus::NoDevice:
    case HostStatus::BrokenPipe:
    case HostStatus::Interrupted:
    case HostStatus::Stalled:
    case HostStatus::Other:
      break;
  }
  // NoSuchDirectory thus becomes 76 and Locked 70, while NameTooLong ends at the fallback 75.
  return openError(status, Error::PathFileAccessError);
}

void raiseInterruptedWait() {
  raiseError(Error::DeviceIoError, ErrorOrigin::InterruptedWait);
}

}  // namespace kelpod3
