/*
 * Hands the kept bytes to the host in one write and sorts the status into keep, give up or lose
 * the rest. writeOut acts on that answer, and only a loss reaches noteLoss, so a reader that has
 * gone leaves no trace in the count.
 */
#include "screen/console_stream.h"

namespace kelpod3 {

namespace {

// What becomes of the bytes a write did not take (after a whole write, none).
enum class Rest { Kept, GivenUp, Lost };

Rest restAfter(HostStatus status) {
  switch (status) {
    case HostStatus::Ok:
    case HostStatus::Interrupted:
      return Rest::Kept;
    case HostStatus::BrokenPipe:
      return Rest::GivenUp;
    case HostStatus::NotFound:
    case HostStatus::Exists:
    case HostStatus::NoSuchDirectory:
    case HostStatus::IsDirectory:
    case HostStatus::AccessDenied:
    case HostStatus::Locked:
    case HostStatus::NoSpace:
    case HostStatus::DirectoryFull:
    case HostStatus::TooManyOpen:
    case HostStatus::NameTooLong:
    case HostStatus::IoError:
    case HostStatus::NoResources:
    case HostStatus::NoDevice:
    case HostStatus::Stalled:
    case HostStatus::Other:
      return Rest::Lost;
  }
  return Rest::Lost;
}

}  // namespace

bool ConsoleStream::writeOut() {
  if (bytes_.empty()) return true;
  const HostResult<std::size_t> written = write();
  switch (restAfter(written.status)) {
    // With 3 of 8 bytes taken, an interrupted write leaves 5 for next time and returns true, while
    // a full device adds 5 to the loss, drops them and returns false.
    case Rest::Kept:
      bytes_.erase(0, written.value);
      return true;
    case Rest::GivenUp:
      break;
    case Rest::Lost:
      noteLoss(written.status, bytes_.size() - written.value);
      break;
  }
  bytes_.clear();
  return false;
}

HostResult<std::size_t> ConsoleStream::write() {
  if (error_) return host_.terminal.writeErrorOutput(bytes_.data(), bytes_.size(), wait_);
  return host_.terminal.writeOutput(bytes_.data(), bytes_.size(), wait_);
}

void ConsoleStream::noteLoss(HostStatus status, std::size_t bytes) {
  // Tested before the sum grows, so a later failure cannot replace the first status.
  if (loss_.bytes == 0) loss_.status = status;
  loss_.bytes += bytes;
}

}  // namespace kelpod3
