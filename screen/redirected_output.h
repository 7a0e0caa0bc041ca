// Console text as a stream: on a standard output that is no terminal the raw
// bytes, with every line end and every CR or LF in the text as CR LF, and the
// print column they leave. Nothing wraps. On a terminal that cannot move its
// cursor the same stream shows every byte but CR and LF as its code page 437
// glyph, so that no byte of the text drives the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/host.h"

namespace kelpod3 {

// The print column counts every byte since the last line end (tabs and the
// other control bytes one each). The bytes are kept and written to standard
// output in blocks of at least 8 KiB (on a terminal with each piece of text,
// so that the terminal keeps up with a program that waits); writeOut writes
// out the rest.
class RedirectedOutput {
 public:
  enum class Form { Bytes, Glyphs };
  // Standard output waits as `wait` says.
  RedirectedOutput(Host& host, StreamWait& wait, Form form);

  void write(std::string_view bytes);
  void lineEnd();
  int column() const { return column_; }
  void writeOut();

  // Console text that standard output did not take: the first failure's
  // status and the bytes lost in all. A write that a pending signal cut
  // short loses nothing yet: its rest is written with the next, or at
  // restore. A pipe whose reader has gone (BrokenPipe) is lost without a
  // record, as the reader wanted no more.
  struct Loss {
    HostStatus status = HostStatus::Ok;
    std::size_t bytes = 0;
  };
  const Loss& loss() const { return loss_; }

 private:
  static constexpr std::size_t kBlockSize = 8192;

  void append(std::string_view run);
  void advanceColumn(std::size_t bytes);
  void noteLoss(HostStatus status, std::size_t bytes);

  Host& host_;
  StreamWait& wait_;
  const bool glyphs_;
  const bool utf8_;
  // The size of the buffer that is written out: a block, or on a terminal
  // every piece.
  const std::size_t writeOutSize_;
  int column_ = 0;
  std::string buffer_;  // bytes not written yet
  Loss loss_;
};

}  // namespace kelpod3
