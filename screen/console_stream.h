// ConsoleStream: bytes the console keeps for standard output or standard
// error, and their write-out: the one place where the console's policy for a
// write that fails (console.h) is carried out.
#pragma once

#include <cstddef>
#include <string>

#include "host/host.h"

namespace kelpod3 {

class ConsoleStream {
 public:
  // The console writes out its streams in blocks of at least this size.
  static constexpr std::size_t kBlockSize = 8192;

  // `stream`: Output or Error; it waits as `wait` says.
  ConsoleStream(Host& host, StreamWait& wait, StdStream stream)
      : host_(host), wait_(wait), error_(stream == StdStream::Error) {}

  // The bytes kept, not written yet; the console appends to them.
  std::string& bytes() { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

  // Writes out the bytes kept. After a write that a pending signal cut short
  // the rest stays kept, to go out first with the next write-out; after any
  // other failure the rest is given up. False when bytes were given up.
  bool writeOut();
  // Writes out once at least `size` bytes are kept.
  void writeOutWhenFull(std::size_t size) {
    if (bytes_.size() >= size) writeOut();
  }

  // The bytes given up, but for a pipe whose reader has gone (the reader
  // wanted no more): the first failure's status and the bytes in all.
  struct Loss {
    HostStatus status = HostStatus::Ok;
    std::size_t bytes = 0;
  };
  const Loss& loss() const { return loss_; }

 private:
  HostResult<std::size_t> write();
  void noteLoss(HostStatus status, std::size_t bytes);

  Host& host_;
  StreamWait& wait_;
  const bool error_;  // standard error, else standard output
  std::string bytes_;
  Loss loss_;
};

}  // namespace kelpod3
