// The channel table: files opened by number (1 to 255) for input or output,
// each with its own 512-byte buffer (1 byte for a character device). Names are
// resolved by the DOS rules and mapped onto host files, an input open trying
// the exact host name before any other case or DOS form; every failure raises
// its numbered error, but for the missing files that openInputOrMissing
// returns. One thread uses the table.
//
// Device words: "KYBD:" and "CONS:" opened for input read standard input, one
// byte at a time, when standard input is not a terminal (on a terminal the
// keyboard watch owns the keys). Every other device word, and these two
// opened for output, raise 68 Device unavailable: the screen is drawn from the
// console's own cell model and this host offers no serial, printer or pipe
// devices. Host character devices reached by their host names (C:\DEV\NULL)
// are files like any other, with a 1-byte buffer and no end at byte 26.
// Access stated never raises 73: this host always offers file sharing.
// The drive table is read from the environment when the table is made, which
// throws OutsideDriveC when drive C: can have no current directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/run_error.h"
#include "host/host.h"
#include "text/text.h"

namespace kelpod3 {

enum class Access { NotStated, Stated };
enum class ChannelMode { Input, Output };

struct Channel {
  static constexpr std::size_t kBufferSize = 512;

  std::int16_t number = 0;
  ChannelMode mode = ChannelMode::Input;
  FileHandle handle = -1;  // -1 for standard input
  bool characterDevice = false;
  bool fromStandardInput = false;  // KYBD: or CONS:
  bool moreData = true;            // input: the end of the data was not met yet
  bool truncatePending = false;    // output: old contents not cut off yet
  bool receivedBytes = false;      // output: some byte was printed to it
  std::size_t bufferCapacity = kBufferSize;
  std::size_t bufferFill = 0;      // input: bytes in the buffer
  std::size_t bufferPosition = 0;  // input: next byte; output: bytes waiting
  std::uint8_t printColumn = 0;
  std::array<char, kBufferSize> buffer{};
  std::string fullName;          // DOS form, upper case, at most 129 characters
  std::optional<FileId> fileId;  // the host file, when it could be told
};

class Channels {
 public:
  explicit Channels(Host& host);
  ~Channels();
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  void openInput(std::int16_t number, const Text& name, Access access);
  // As openInput, except that errors 53 and 76 (a missing file or directory,
  // or no free handle) are returned instead of raised, with no channel
  // opened: for a caller that meets missing files routinely and hands them
  // to the error trap itself. Nothing when the channel is open.
  std::optional<Error> openInputOrMissing(std::int16_t number, const Text& name, Access access);
  // Error 55 also when the host file is open on another channel under any
  // other name (a link, another drive, an 8.3 form).
  void openOutput(std::int16_t number, const Text& name, Access access);
  void closeChannel(std::int16_t number);
  // Closes every open channel in the order of their numbers; on a failure the
  // failing channel is already released and the error is raised.
  void closeAll();
  bool atEnd(std::int16_t number);
  // True when nothing but spaces is left before the end of the data; the
  // spaces are consumed (an item read would skip them anyway).
  bool atEndOfItems(std::int16_t number);
  // A length beyond the 32-bit range is given as 2147483647.
  std::int32_t fileLength(std::int16_t number);
  Text readItem(std::int16_t number);
  Text readLine(std::int16_t number);

  bool isOpen(std::int16_t number) const;
  // The notes on drive variables that were not used as they stand.
  const std::vector<std::string>& driveNotes() const;

  // For printing: the channel an output goes to. Error 52 for a number that
  // is not open (or outside 1 to 255), 54 for a channel open for input.
  Channel& outputChannel(std::int16_t number);
  // Put bytes into the channel's buffer, writing the buffer out whenever it
  // is full and more bytes come; printColumn is the printer's business. A
  // full disk closes and releases the channel (61); a refused write leaves it
  // open with its bytes still waiting (70, 75). A character device reports
  // either failure as 57.
  void writeByte(Channel& channel, unsigned char byte);
  void writeBytes(Channel& channel, std::string_view bytes) {
    if (!bytes.empty() && bytes.size() <= channel.bufferCapacity - channel.bufferPosition) {
      store(channel, bytes);  // inline: most prints fit the room left in the buffer
      return;
    }
    writeBytesWithWriteOuts(channel, bytes);
  }

  // For an end of the run before the scan began: output files that received
  // no byte keep their old contents when they are closed.
  void keepOldContentsOfUnwrittenFiles();

 private:
  // Puts bytes that fit into the room left in the buffer.
  static void store(Channel& channel, std::string_view bytes) {
    std::memcpy(channel.buffer.data() + channel.bufferPosition, bytes.data(), bytes.size());
    channel.bufferPosition += bytes.size();
    channel.receivedBytes = true;
  }
  void writeBytesWithWriteOuts(Channel& channel, std::string_view bytes);

  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelpod3
