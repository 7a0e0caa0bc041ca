#include "files/channel.h"

#include "errors/run_error.h"
#include "files/host_errors.h"

namespace kelpod3 {

// A pending signal ends the run here too, so that no loop over input bytes
// outlasts it (an endless run of dropped bytes, say).
std::string_view Channel::refill() {
  lengthAtOpen.reset();
  endIfSignalled(host_);
  if (fromStandardInput) {
    const std::optional<unsigned char> key = host_.terminal.readKey(-1);
    if (!key) {
      endIfSignalled(host_);  // a signal, not the end of the input
      return {};
    }
    buffer_[0] = static_cast<char>(*key);
    return std::string_view(buffer_.data(), 1);
  }
  const HostResult<std::size_t> read =
      host_.files.readFile(handle, buffer_.data(), capacity_, wait_);
  if (read.status == HostStatus::Interrupted) raiseInterruptedWait();
  if (!read.ok()) raiseError(refusalError(read.status));
  return std::string_view(buffer_.data(), read.value);
}

}  // namespace kelpod3
