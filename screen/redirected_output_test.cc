#include "screen/redirected_output.h"

#include <gtest/gtest.h>

#include <string>

#include "fake/fake_host.h"

namespace kelpod3 {
namespace {

TEST(RedirectedOutput, WritesRawBytesWithEveryLineEndAsCrLf) {
  FakeHost host;
  StreamWait wait;
  RedirectedOutput output(host, wait, RedirectedOutput::Form::Bytes);
  output.write("ab\rc\nd\x1b\xCD\t\x07\f");
  // Counted since the LF: d and the five bytes after it, control bytes included.
  EXPECT_EQ(output.column(), 6);
  output.lineEnd();
  EXPECT_EQ(output.column(), 0);
  output.write(std::string(100, 'x'));
  EXPECT_EQ(output.column(), 100);
  // CR and LF each end a line, so this pair comes out as two CR LF.
  output.write("\r\n");
  EXPECT_EQ(output.column(), 0);
  EXPECT_EQ(host.terminal.output(), "");
  output.writeOut();
  EXPECT_EQ(host.terminal.output(),
            "ab\r\nc\r\nd\x1b\xCD\t\x07\f\r\n" + std::string(100, 'x') + "\r\n\r\n");
}

// A CR or an LF is found at every place of texts of many lengths, so also in
// the last bytes of a text whose length is no multiple of eight; the other
// control bytes below 14 are text.
TEST(RedirectedOutput, FindsALineEndAtEveryPlace) {
  for (const char end : {'\r', '\n', '\0', '\t', '\f'}) {
    for (std::size_t length = 1; length <= 19; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        SCOPED_TRACE(testing::Message() << int{end} << " at " << at << " of " << length);
        FakeHost host;
        StreamWait wait;
        RedirectedOutput output(host, wait, RedirectedOutput::Form::Bytes);
        std::string text(length, '~');
        text[at] = end;
        output.write(text);
        const bool lineEnd = end == '\r' || end == '\n';
        EXPECT_EQ(output.column(), static_cast<int>(lineEnd ? length - at - 1 : length));
        output.writeOut();
        std::string written = text;
        if (lineEnd) written.replace(at, 1, "\r\n");
        EXPECT_EQ(host.terminal.output(), written);
      }
    }
  }
}

TEST(RedirectedOutput, TheColumnStopsCountingAt65535) {
  FakeHost host;
  StreamWait wait;
  RedirectedOutput output(host, wait, RedirectedOutput::Form::Bytes);
  for (int piece = 0; piece < 70; ++piece) output.write(std::string(1000, 'x'));
  EXPECT_EQ(output.column(), 65535);
  output.write("\n");
  EXPECT_EQ(output.column(), 0);
}

// Standard output is written in buffered blocks, not a write for every line.
TEST(RedirectedOutputCostTest, IsWrittenInBlocks) {
  FakeHost host;
  StreamWait wait;
  RedirectedOutput output(host, wait, RedirectedOutput::Form::Bytes);
  for (int line = 0; line < 10000; ++line) {
    output.write("FileArea ");
    output.write("X");
    output.lineEnd();
  }
  EXPECT_GT(host.terminal.outputWrites(), 0) << "nothing written before writeOut";
  output.writeOut();
  EXPECT_EQ(host.terminal.output().size(), 10000u * 12);
  // 120000 bytes in blocks of just over 8192 take 14 writes and one more for the rest; a write for
  // every line would take 10000.
  EXPECT_LT(host.terminal.outputWrites(), 20);
}

}  // namespace
}  // namespace kelpod3
