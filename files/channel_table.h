// The channel table: the open channels by their numbers (1 to 255), each
// found in one step, and the pending hold an open has on a channel it took
// until the open succeeds. The memory of the channel removed last is kept
// for the next one, so that a run that opens and closes a file for every
// area does not ask the host for memory each time; only a channel that finds
// no such memory asks for it, and may be refused (std::bad_alloc).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "files/channel.h"

namespace kelpod3 {

inline constexpr std::int16_t kLastChannel = 255;

inline bool validChannelNumber(std::int16_t number) {
  return number >= 1 && number <= kLastChannel;
}

class ChannelTable {
 public:
  // The open channel of `number`, or null; any number may be asked.
  Channel* find(std::int16_t number) const {
    return validChannelNumber(number) ? slots_[static_cast<std::size_t>(number)].get() : nullptr;
  }
  ChannelTable() = default;
  ~ChannelTable() { ::operator delete(spare_); }
  ChannelTable(const ChannelTable&) = delete;
  ChannelTable& operator=(const ChannelTable&) = delete;

  // Makes the channel of `number`, which is not open.
  Channel& add(Host& host, StreamWait& wait, std::int16_t number, ChannelMode mode,
               std::string_view fullName) {
    void* memory = spare_ ? std::exchange(spare_, nullptr) : ::operator new(sizeof(Channel));
    auto& slot = slots_[static_cast<std::size_t>(number)];
    slot.reset(new (memory) Channel(host, wait, number, mode, fullName));
    return *slot;
  }
  // Ends the channel of `number`, keeping its memory; nothing when it is not open.
  void remove(std::int16_t number) {
    Channel* channel = slots_[static_cast<std::size_t>(number)].release();
    if (!channel) return;
    channel->~Channel();
    ::operator delete(spare_);
    spare_ = channel;
  }
  // The open channel with the lowest number, or null.
  Channel* lowest() const {
    auto found = std::find_if(slots_.begin(), slots_.end(),
                              [](const std::unique_ptr<Channel>& slot) { return slot != nullptr; });
    return found == slots_.end() ? nullptr : found->get();
  }
  // Whether `test` holds for an open channel, asked in the order of numbers.
  template <typename Test>
  bool anyOf(Test test) const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [&](const std::unique_ptr<Channel>& slot) { return slot && test(*slot); });
  }
  template <typename Visit>
  void forEach(Visit visit) const {
    for (const std::unique_ptr<Channel>& slot : slots_) {
      if (slot) visit(*slot);
    }
  }

 private:
  std::array<std::unique_ptr<Channel>, kLastChannel + 1> slots_{};
  void* spare_ = nullptr;  // the memory of the channel removed last
};

// A channel taken by an open: given back when the open fails.
class PendingChannel {
 public:
  PendingChannel(ChannelTable& table, Channel& channel) : table_(table), channel_(channel) {}
  ~PendingChannel() {
    if (!kept_) table_.remove(channel_.number);
  }
  PendingChannel(const PendingChannel&) = delete;
  PendingChannel& operator=(const PendingChannel&) = delete;

  Channel& channel() { return channel_; }
  void keep() { kept_ = true; }

 private:
  ChannelTable& table_;
  Channel& channel_;
  bool kept_ = false;
};

}  // namespace kelpod3
