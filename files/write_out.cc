/*
 * Turns the host's status for a cut-off and a single write into the channel's new state and the
 * error to report.
 */
#include "files/write_out.h"

#include "files/host_errors.h"

namespace kelpod3 {

namespace {

// The cut-off and the write; the error met, if any.
std::optional<Error> writeToFile(Host& host, StreamWait& wait, Channel& channel) {
  if (channel.truncatePending) {
    const HostStatus cut = host.files.truncateFile(channel.handle);
    if (cut != HostStatus::Ok) return refusalError(cut);
    // Cleared only once the host has cut the file, so a later write-out neither skips a refused
    // cut nor cuts off bytes written since.
    channel.truncatePending = false;
  }
  const std::string_view bytes = channel.unwritten();
  if (bytes.empty()) return std::nullopt;
  const HostResult<std::size_t> written =
      host.files.writeFile(channel.handle, bytes.data(), bytes.size(), wait);
  if (written.status == HostStatus::Interrupted) {
    channel.dropWritten(written.value);
    raiseInterruptedWait();
  }
  if (written.status == HostStatus::Stalled) {
    channel.emptyBuffer();
    return Error::DeviceIoError;
  }
  if (!written.ok() && written.status != HostStatus::NoSpace) return refusalError(written.status);
  channel.emptyBuffer();
  // A short count means a full disk even under Ok: 60 of 100 bytes taken gives DiskFull.
  if (written.ok() && written.value == bytes.size()) return std::nullopt;
  return Error::DiskFull;
}

}  // namespace

std::optional<WriteOutFailure> writeOut(Host& host, StreamWait& wait, Channel& channel) {
  const std::optional<Error> error = writeToFile(host, wait, channel);
  if (!error) return std::nullopt;
  // Judged before the mapping below, so another refusal on a character device is reported as
  // DeviceIoError yet leaves takesNoMore false.
  const bool takesNoMore = *error == Error::DiskFull || *error == Error::DeviceIoError;
  return WriteOutFailure{channel.characterDevice ? Error::DeviceIoError : *error, takesNoMore};
}

}  // namespace kelpod3
