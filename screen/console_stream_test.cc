#include "screen/console_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "fake/fake_host.h"
#include "screen/scripted_writes_testing.h"

namespace kelpod3 {
namespace {

// A fake host whose standard streams answer as the test scripts them.
struct ScriptedHost {
  FakeHost fake;
  ScriptedWrites writes{fake.terminal};
  Host host{fake.files, writes, fake.signals, fake.clock, fake.environment};
  StreamWait wait;
};

// The one policy for a console write that fails, the same on both streams:
// a signal's cut keeps the rest for the next write-out, a pipe whose reader
// has gone gives it up silently, every other failure loses it and counts it.
TEST(ConsoleStream, WhatAFailedWriteLeavesFollowsOnePolicyOnBothStreams) {
  struct Case {
    HostStatus status;
    std::size_t taken;      // of the 8 bytes "abcdefgh"
    bool nothingLost;       // what writeOut returns
    std::string tookInAll;  // what the stream took once a second write-out took all
    std::size_t lost;
  };
  const Case cases[] = {
      {HostStatus::Ok, 8, true, "abcdefgh", 0},
      {HostStatus::Interrupted, 3, true, "abcdefgh", 0},
      {HostStatus::Interrupted, 0, true, "abcdefgh", 0},
      {HostStatus::BrokenPipe, 3, false, "abc", 0},
      {HostStatus::NoSpace, 3, false, "abc", 5},
      {HostStatus::IoError, 0, false, "", 8},
      {HostStatus::Stalled, 0, false, "", 8},
  };
  for (StdStream stream : {StdStream::Output, StdStream::Error}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (stream == StdStream::Error ? "error " : "output ")
                                      << static_cast<int>(c.status) << " after " << c.taken);
      ScriptedHost scripted;
      scripted.writes.script(stream, {{c.status, c.taken}});
      ConsoleStream console(scripted.host, scripted.wait, stream);
      console.bytes() = "abcdefgh";
      EXPECT_EQ(console.writeOut(), c.nothingLost);
      EXPECT_EQ(console.writeOut(), true);
      EXPECT_EQ(scripted.writes.taken(stream), c.tookInAll);
      EXPECT_EQ(console.size(), 0u);
      EXPECT_EQ(console.loss().bytes, c.lost);
      EXPECT_EQ(console.loss().status, c.lost != 0 ? c.status : HostStatus::Ok);
      const StdStream other = stream == StdStream::Error ? StdStream::Output : StdStream::Error;
      EXPECT_EQ(scripted.writes.writes(other), 0);
    }
  }
}

// The loss keeps the first failure's status and counts every lost byte.
TEST(ConsoleStream, TheLossNamesTheFirstFailureAndCountsEveryByte) {
  ScriptedHost scripted;
  scripted.writes.script(StdStream::Output, {{HostStatus::NoSpace, 1}, {HostStatus::IoError, 0}});
  ConsoleStream console(scripted.host, scripted.wait, StdStream::Output);
  console.bytes() = "abc";
  console.writeOut();
  console.bytes() = "de";
  console.writeOut();
  EXPECT_EQ(console.loss().status, HostStatus::NoSpace);
  EXPECT_EQ(console.loss().bytes, 4u);
}

// Nothing kept, nothing written: an empty write-out asks the host nothing.
TEST(ConsoleStreamCostTest, WritesOutOnlyWhatIsKeptAndOnceABlockIsFull) {
  ScriptedHost scripted;
  ConsoleStream console(scripted.host, scripted.wait, StdStream::Output);
  EXPECT_TRUE(console.writeOut());
  console.bytes() = std::string(ConsoleStream::kBlockSize - 1, 'x');
  console.writeOutWhenFull(ConsoleStream::kBlockSize);
  EXPECT_EQ(scripted.writes.writes(StdStream::Output), 0);
  console.bytes() += 'x';
  console.writeOutWhenFull(ConsoleStream::kBlockSize);
  EXPECT_EQ(scripted.writes.writes(StdStream::Output), 1);
  EXPECT_EQ(scripted.writes.taken(StdStream::Output).size(), ConsoleStream::kBlockSize);
}

}  // namespace
}  // namespace kelpod3
