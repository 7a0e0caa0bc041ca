#include "screen/redirected_output.h"

#include <gtest/gtest.h>

#include <string>

#include "host/fake_host.h"

namespace kelpod3 {
namespace {

// Counts the writes to standard output, which must come in buffered blocks.
class CountingHost : public FakeHost {
 public:
  HostResult<std::size_t> writeOutput(const char* data, std::size_t size) override {
    ++writes;
    return FakeHost::writeOutput(data, size);
  }
  int writes = 0;
};

TEST(RedirectedOutput, WritesRawBytesWithEveryLineEndAsCrLf) {
  FakeHost host;
  RedirectedOutput output(host);
  output.write("ab\rc\nd\x1b\xCD\t\x07\f");
  EXPECT_EQ(output.column(), 6);
  output.lineEnd();
  EXPECT_EQ(output.column(), 0);
  output.write(std::string(100, 'x'));
  EXPECT_EQ(output.column(), 100);
  output.write("\r\n");
  EXPECT_EQ(output.column(), 0);
  EXPECT_EQ(host.output(), "");
  output.writeOut();
  EXPECT_EQ(host.output(), "ab\r\nc\r\nd\x1b\xCD\t\x07\f\r\n" + std::string(100, 'x') + "\r\n\r\n");
}

TEST(RedirectedOutput, TheColumnStopsCountingAt65535) {
  FakeHost host;
  RedirectedOutput output(host);
  for (int piece = 0; piece < 70; ++piece) output.write(std::string(1000, 'x'));
  EXPECT_EQ(output.column(), 65535);
  output.write("\n");
  EXPECT_EQ(output.column(), 0);
}

TEST(RedirectedOutput, IsWrittenInBlocks) {
  CountingHost host;
  RedirectedOutput output(host);
  for (int line = 0; line < 10000; ++line) {
    output.write("FileArea ");
    output.write("X");
    output.lineEnd();
  }
  EXPECT_GT(host.writes, 0) << "nothing written before writeOut";
  output.writeOut();
  EXPECT_EQ(host.output().size(), 10000u * 12);
  EXPECT_LT(host.writes, 20);
}

}  // namespace
}  // namespace kelpod3
