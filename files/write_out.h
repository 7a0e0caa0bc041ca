// The write-out of an output channel: its old contents cut off while that is
// pending, then its waiting bytes written to its file; and what a failure
// costs. A full disk loses the bytes the file did not take (61); a refused
// write or cut-off keeps the bytes waiting and the cut-off pending (70, 75).
// A character device reports either failure as 57. A stream that stalls
// until the closing's limit has its bytes given up (57, as for any device
// that takes no more); one whose wait a pending signal cut short keeps the
// bytes it did not take waiting for the closing, and the statement is
// abandoned for the run to end by that signal (files/host_errors.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "errors/run_error.h"
#include "files/channel.h"
#include "files/channel_table.h"
#include "host/host.h"

namespace kelpod3 {

struct WriteOutFailure {
  Error reported;
  bool takesNoMore;  // a full disk or a stalled stream: the channel is to be closed
};

// A stream waits as `wait` says.
std::optional<WriteOutFailure> writeOut(Host& host, StreamWait& wait, Channel& channel);

// The write-outs of the channel table's outputs, each failure raised as its
// numbered error.
class ChannelWrites {
 public:
  ChannelWrites(Host& host, StreamWait& wait, ChannelTable& table)
      : host_(host), wait_(wait), table_(table) {}

  // Puts `bytes` into the output channel's buffer, writing it out whenever
  // it is full and more bytes come: a failed write-out raises before any
  // byte that came after it is taken.
  void print(Channel& channel, std::string_view bytes);
  // A write-out while the channel stays in use: a full disk or a stalled
  // stream closes the channel before its error is raised.
  void writeOutInUse(Channel& channel);
  // An output's last write-out, then the close of any channel `number`; the
  // channel is released whatever fails, and the first failure is raised.
  void close(std::int16_t number);

 private:
  Host& host_;
  StreamWait& wait_;
  ChannelTable& table_;
};

}  // namespace kelpod3
