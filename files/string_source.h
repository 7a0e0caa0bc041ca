// A byte source over bytes held in memory, handed out in blocks of 512 bytes
// as a file's channel reads them, or one byte at a time with byte 26 as data
// as a character device's. It serves the readers' tests and fuzzer, which
// need no host.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "files/byte_source.h"

namespace kelpod3 {

class StringSource final : public ByteSource {
 public:
  enum class Kind { File, CharacterDevice };
  static constexpr std::size_t kFileBlock = 512;

  StringSource(std::string bytes, Kind kind) : bytes_(std::move(bytes)) {
    if (kind == Kind::CharacterDevice) {
      block_ = 1;
      readByte26AsData();
    }
  }

  // How many refills the readers asked for.
  int refills() const { return refills_; }

 private:
  std::string_view refill() override {
    ++refills_;
    const std::string_view bytes = std::string_view(bytes_).substr(taken_, block_);
    taken_ += bytes.size();
    return bytes;
  }

  std::string bytes_;
  std::size_t block_ = kFileBlock;
  std::size_t taken_ = 0;
  int refills_ = 0;
};

}  // namespace kelpod3
