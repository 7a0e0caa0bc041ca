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
#include "screen/console_stream.h"

namespace kelpod3 {

// The print column counts every byte since the last line end (tabs and the
// other control bytes one each). The bytes are kept and written to standard
// output (ConsoleStream) in blocks of at least 8 KiB (on a terminal with each
// piece of text, so that the terminal keeps up with a program that waits);
// writeOut writes out the rest.
class RedirectedOutput {
 public:
  enum class Form { Bytes, Glyphs };
  // Standard output waits as `wait` says.
  RedirectedOutput(Host& host, StreamWait& wait, Form form);

  void write(std::string_view bytes);
  void lineEnd();
  int column() const { return column_; }
  void writeOut() { stream_.writeOut(); }

  // Console text that standard output did not take (ConsoleStream::Loss).
  using Loss = ConsoleStream::Loss;
  const Loss& loss() const { return stream_.loss(); }

 private:
  void append(std::string_view run);
  void advanceColumn(std::size_t bytes);

  ConsoleStream stream_;
  const bool glyphs_;
  const bool utf8_;
  // The size of the buffer that is written out: a block, or on a terminal
  // every piece.
  const std::size_t writeOutSize_;
  int column_ = 0;
};

}  // namespace kelpod3
