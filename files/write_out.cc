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

// In pieces that fit the room left in the buffer, a write-out before each
// piece that finds the buffer full.
void ChannelWrites::print(Channel& channel, std::string_view bytes) {
  while (!bytes.empty()) {
    if (channel.room() == 0) writeOutInUse(channel);
    const std::string_view piece = bytes.substr(0, channel.room());
    channel.store(piece);
    bytes.remove_prefix(piece.size());
  }
}

// A write-out while the channel stays in use: a full disk closes it.
void ChannelWrites::writeOutInUse(Channel& channel) {
  const std::optional<WriteOutFailure> failure = writeOut(host_, wait_, channel);
  if (!failure) return;
  if (failure->takesNoMore) {
    host_.files.closeFile(channel.handle);
    table_.remove(channel.number);
  }
  raiseError(failure->reported);
}

// An output's last write-out, then the close; the channel is released
// whatever fails, and the first failure is raised.
void ChannelWrites::close(std::int16_t number) {
  Channel* found = table_.find(number);
  if (!found) return;
  Channel& channel = *found;
  std::optional<Error> error;
  if (channel.mode == ChannelMode::Output) {
    if (const std::optional<WriteOutFailure> failure = writeOut(host_, wait_, channel)) {
      error = failure->reported;
    }
  }
  if (channel.handle >= 0) {
    const HostStatus closed = host_.files.closeFile(channel.handle);
    if (!error && closed != HostStatus::Ok) error = refusalError(closed);
  }
  table_.remove(number);
  if (error) raiseError(*error);
}

}  // namespace kelpod3
