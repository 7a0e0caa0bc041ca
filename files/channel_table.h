// The channel table: the open channels by their numbers (1 to 255), each
// found in one step, and the pending hold an open has on a channel it took
// until the open succeeds.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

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
  Channel& add(std::unique_ptr<Channel> channel) {
    auto& slot = slots_[static_cast<std::size_t>(channel->number)];
    slot = std::move(channel);
    return *slot;
  }
  void remove(std::int16_t number) { slots_[static_cast<std::size_t>(number)].reset(); }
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
