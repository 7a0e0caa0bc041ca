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

#include <optional>

#include "errors/run_error.h"
#include "files/channel.h"
#include "host/host.h"

namespace kelpod3 {

struct WriteOutFailure {
  Error reported;
  bool takesNoMore;  // a full disk or a stalled stream: the channel is to be closed
};

// A stream waits as `wait` says.
std::optional<WriteOutFailure> writeOut(Host& host, StreamWait& wait, Channel& channel);

}  // namespace kelpod3
