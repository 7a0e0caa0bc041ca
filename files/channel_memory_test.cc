// A channel that the host has no memory for: this test replaces the global
// operator new to refuse one allocation, so it runs in a program of its own,
// where no other test allocates through the replacement.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "errors/raised_error_testing.h"
#include "fake/fake_host.h"
#include "files/channel.h"
#include "files/channels.h"

namespace kelpod3 {
namespace {

// When set, the next allocation of a channel's memory fails, as it does when
// the host has no memory left (see operator new below).
std::atomic<bool> failChannelAllocation{false};

TEST(ChannelMemoryTest, NoMemoryForTheChannelRaises7) {
  FakeHost host;
  host.files.addFile("/bbs/in.txt", "x");
  host.files.setCurrentDirectory("/bbs");
  StreamWait wait;
  Channels channels(host, wait);
  failChannelAllocation = true;
  EXPECT_EQ(raisedError([&] { channels.openInput(1, "IN.TXT"); }), 7);
  EXPECT_FALSE(failChannelAllocation);
  EXPECT_FALSE(channels.isOpen(1));
  EXPECT_EQ(host.files.openHandleCount(), 0);
  channels.openInput(1, "IN.TXT");
  EXPECT_EQ(channels.readLine(1).bytes(), "x");
}

// A channel opened after a close takes the closed one's memory and asks the
// host for none; one opened beside an open channel asks, and may be refused.
TEST(ChannelMemoryTest, AClosedChannelsMemoryServesTheNextOpen) {
  FakeHost host;
  host.files.addFile("/bbs/in.txt", "x");
  host.files.setCurrentDirectory("/bbs");
  StreamWait wait;
  Channels channels(host, wait);
  channels.openInput(1, "IN.TXT");
  channels.closeChannel(1);
  failChannelAllocation = true;
  channels.openInput(3, "IN.TXT");
  EXPECT_TRUE(failChannelAllocation);
  EXPECT_EQ(channels.readLine(3).bytes(), "x");
  EXPECT_EQ(raisedError([&] { channels.openInput(4, "IN.TXT"); }), 7);
  EXPECT_FALSE(channels.isOpen(4));
  EXPECT_EQ(host.files.openHandleCount(), 1);
}

}  // namespace
}  // namespace kelpod3

// GCC takes the free() below for a mismatch once it inlines these
// replacements into each other; they pair malloc with free throughout.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (size == sizeof(kelpod3::Channel) && kelpod3::failChannelAllocation.exchange(false)) {
    throw std::bad_alloc();
  }
  for (;;) {
    if (void* memory = std::malloc(size > 0 ? size : 1)) return memory;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

#pragma GCC diagnostic pop
