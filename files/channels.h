// The channels: files opened by number (1 to 255) for input or output, each
// channel with its own buffer, read by the readers and written by prints.
// The table itself (files/channel_table.h), the open policy
// (files/channel_opener.h), the write-outs (files/write_out.h) and what the
// opens tell the notes (files/open_diagnostics.h) are each their own part;
// this is the face the program uses. Every failure raises its numbered
// error, but for those that tryOpenInput returns. One thread uses the table.
//
// Device words: "KYBD:" and "CONS:" opened for input read standard input, one
// byte at a time, when standard input is not a terminal (on a terminal the
// keyboard watch owns the keys). Every other device word, and these two
// opened for output, raise 68 Device unavailable: the screen is drawn from the
// console's own cell model and this host offers no serial, printer or pipe
// devices. Host character devices reached by their host names (C:\DEV\NULL)
// are files like any other, read and written one byte at a time, with no end
// at byte 26. This host always offers file sharing, so no open raises 73.
// The drive table is read from the environment when the table is made, which
// throws NoCurrentDirectory when drive C: can have no current directory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/run_error.h"
#include "files/open_diagnostics.h"
#include "host/host.h"
#include "text/text.h"

namespace kelpod3 {

// How far the readers have come in an input channel: the line of the next
// byte, counted from 1, and whether they met an LF without a CR before it.
struct ReadProgress {
  std::uint32_t line = 0;
  bool lineFeedWithoutReturn = false;
};

class Channels {
 public:
  // The channels' streams wait as `wait` says.
  Channels(Host& host, StreamWait& wait);
  ~Channels();
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  void openInput(std::int16_t number, const Text& name);
  // As openInput, but every failure is returned instead of raised, with no
  // channel opened and the origin TrialOpen; nothing when the channel is open. A missing file or
  // directory (53, 76) raises nothing on the way: a caller that meets them
  // routinely pays no more for them than for the open. A failure for a
  // limit of the host is counted in hostShortfalls.
  std::optional<RunError> tryOpenInput(std::int16_t number, const Text& name);
  // In the order the reasons first struck.
  const std::vector<HostShortfall>& hostShortfalls() const;
  // Error 55 also when the host file is open on another channel under any
  // other name (a link, another drive, an 8.3 form).
  void openOutput(std::int16_t number, const Text& name);
  void closeChannel(std::int16_t number);
  // Closes every open channel in the order of their numbers; on a failure the
  // failing channel is already released and the error is raised.
  void closeAll();
  bool isOpen(std::int16_t number) const;

  bool atEnd(std::int16_t number);
  // True when nothing but spaces is left before the end of the data; the
  // spaces are consumed.
  bool atEndOfItems(std::int16_t number);
  // A length beyond the 32-bit range is given as 2147483647.
  std::int32_t fileLength(std::int16_t number);
  Text readItem(std::int16_t number);
  Text readLine(std::int16_t number);
  // Reads the next line into `line`, as readLine does, without making a text.
  void readLine(std::int16_t number, Text& line);

  // Printing: 52 for a number that is not open (or outside 1 to 255), 54 for
  // a channel open for input, before any byte is taken. `print` puts the
  // bytes into the channel's buffer, writing it out whenever it is full and
  // more bytes come; a failed write-out raises before any byte that came
  // after it is taken (files/write_out.h), and a full disk closes the
  // channel. The print column counts exactly the bytes taken. `printLine`
  // prints the bytes and then the line end CR LF, finding the channel once.
  void print(std::int16_t number, std::string_view bytes);
  void printLine(std::int16_t number, std::string_view bytes);
  std::uint8_t printColumn(std::int16_t number);
  // The notes on drive variables that were not used as they stand.
  const std::vector<std::string>& driveNotes() const;
  // The name and host path of the last open; the host path of an input is
  // looked up when it is asked for, which costs the opens nothing.
  OpenAttempt lastOpen();
  // Nothing (line 0) for a number that is not open for input; raises nothing.
  ReadProgress readProgress(std::int16_t number) const;

  // For an end of the run before the scan began: output files that received
  // no byte keep their old contents when they are closed.
  void keepOldContentsOfUnwrittenFiles();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelpod3
