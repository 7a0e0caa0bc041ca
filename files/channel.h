// One open channel: its file, its mode and its own buffer (512 bytes, 1 for
// a character device), which an input fills as the byte source of the
// readers and an output fills with printed bytes until a write-out. Only the
// channel table (files/channels.cc) and the write-out use it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "files/byte_source.h"
#include "files/dos_name.h"
#include "files/print_column.h"
#include "host/host.h"

namespace kelpod3 {

enum class ChannelMode { Input, Output };

class Channel final : public ByteSource {
 public:
  static constexpr std::size_t kBufferSize = 512;

  // `name` is a full name or a device word (at most kMaxFullName bytes).
  Channel(Host& host, StreamWait& wait, std::int16_t channelNumber, ChannelMode channelMode,
          std::string_view name)
      : number(channelNumber),
        mode(channelMode),
        nameLength_(std::min(name.size(), kMaxFullName)),
        host_(host),
        wait_(wait) {
    std::memcpy(name_.data(), name.data(), nameLength_);
  }

  // DOS form, upper case, at most 129 characters; kept in the channel, so
  // that an open takes no memory for it.
  std::string_view fullName() const { return {name_.data(), nameLength_}; }

  // A host character device, or standard input: one byte at a time, and
  // byte 26 is data.
  void becomeCharacterDevice() {
    characterDevice = true;
    capacity_ = 1;
    readByte26AsData();
  }

  // Output: the room left in the buffer, and the bytes waiting in it.
  std::size_t room() const { return capacity_ - waiting_; }
  std::string_view unwritten() const { return std::string_view(buffer_.data(), waiting_); }
  void emptyBuffer() {
    columnBeforeWaiting_ = printColumn();
    waiting_ = 0;
  }
  // Takes the first `count` waiting bytes out: they are written.
  void dropWritten(std::size_t count) {
    columnBeforeWaiting_ = columnAfter(columnBeforeWaiting_, unwritten().substr(0, count));
    std::memmove(buffer_.data(), buffer_.data() + count, waiting_ - count);
    waiting_ -= count;
  }
  // Puts printed bytes that fit the room into the buffer.
  void store(std::string_view bytes) {
    std::memcpy(buffer_.data() + waiting_, bytes.data(), bytes.size());
    waiting_ += bytes.size();
    receivedBytes = true;
  }
  // Output: the print column after every byte printed so far. It is counted
  // when asked, from the last CR among the waiting bytes, so that printing
  // itself counts nothing.
  std::uint8_t printColumn() const {
    const std::string_view waiting = unwritten();
    const std::size_t lastReturn = waiting.rfind('\r');
    if (lastReturn == std::string_view::npos) return columnAfter(columnBeforeWaiting_, waiting);
    return columnAfter(0, waiting.substr(lastReturn + 1));
  }

  const std::int16_t number;
  const ChannelMode mode;
  std::optional<FileId> fileId;  // the host file, when it could be told
  FileHandle handle = -1;        // -1 for standard input
  bool characterDevice = false;
  bool fromStandardInput = false;  // KYBD: or CONS:
  bool truncatePending = false;    // output: old contents not cut off yet
  bool receivedBytes = false;      // output: some byte was printed to it
  // Input: the length the open saw, the answer to a length asked before the
  // first read; forgotten at the first read.
  std::optional<std::int64_t> lengthAtOpen;

 private:
  // Input: the next block of the file, or the next key of standard input.
  std::string_view refill() override;

  std::array<char, kMaxFullName> name_;
  const std::size_t nameLength_;
  Host& host_;
  StreamWait& wait_;
  std::size_t capacity_ = kBufferSize;
  std::size_t waiting_ = 0;
  std::uint8_t columnBeforeWaiting_ = 0;  // output: the print column before the waiting bytes
  std::array<char, kBufferSize> buffer_;
};

}  // namespace kelpod3
