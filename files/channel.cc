#include "files/channel.h"

#include "errors/run_error.h"
#include "files/host_errors.h"

namespace kelpod3 {

std::string_view Channel::refill() {
  lengthAtOpen.reset();
  if (fromStandardInput) {
    const std::optional<unsigned char> key = host_.readKey(-1);
    if (!key) return {};
    buffer_[0] = static_cast<char>(*key);
    return std::string_view(buffer_.data(), 1);
  }
  const HostResult<std::size_t> read = host_.readFile(handle, buffer_.data(), capacity_);
  if (!read.ok()) raiseError(refusalError(read.status));
  return std::string_view(buffer_.data(), read.value);
}

}  // namespace kelpod3
