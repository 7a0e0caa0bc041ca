// DrawPace: when a change of the screen is drawn. A change is drawn at once
// when the last drawing is at least an interval old, else left for later; one
// left for later is drawn once the screen has gone a whole interval without
// changing. So the terminal is drawn at most about once an interval while the
// program prints, and never lags behind a program that waits.
#pragma once

#include <cstdint>

namespace kelpod3 {

class DrawPace {
 public:
  static constexpr std::int64_t kIntervalMicros = 30'000;

  // A change at `now`; whether it is due to be drawn at once.
  bool changeDue(std::int64_t now) {
    pending_ = true;
    lastChange_ = now;
    return now - lastDraw_ >= kIntervalMicros;
  }
  // Whether a change left for later is due at `now`: the screen is quiet.
  bool quietDue(std::int64_t now) const { return pending_ && now - lastChange_ >= kIntervalMicros; }
  // Something waits to be drawn (a change, a bell, a redraw).
  bool pending() const { return pending_; }
  void ask() { pending_ = true; }
  // A drawing at `now` showed everything asked for.
  void drawn(std::int64_t now) {
    pending_ = false;
    lastDraw_ = now;
  }

 private:
  bool pending_ = false;
  std::int64_t lastDraw_ = 0;
  std::int64_t lastChange_ = 0;
};

}  // namespace kelpod3
