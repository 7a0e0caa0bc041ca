#include "screen/screen_drawing.h"

#include "screen/draw_pace.h"

namespace kelpod3 {

ScreenDrawing::ScreenDrawing(Host& host, TerminalBackend& view, const ScreenModel& screen)
    : host_(host), screen_(screen), view_(view), stops_(host) {}

ScreenDrawing::~ScreenDrawing() {
  stop();
}

bool ScreenDrawing::start() {
  if (started_) return true;
  started_ = true;
  wake_ = host_.clock.newWakeup();
  stops_.watch();
  const HostResult<ThreadHandle> started = host_.clock.startThread([this] { drawWhenQuiet(); });
  if (started.ok()) thread_ = started.value;
  return started.ok();
}

void ScreenDrawing::flush() {
  std::lock_guard lock(mutex_);
  view_.flush(screen_.cells(), screen_.cursor());
}

void ScreenDrawing::showPaused(bool paused) {
  std::lock_guard lock(mutex_);
  view_.setPaused(screen_.cells(), screen_.cursor(), paused);
}

void ScreenDrawing::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  if (!thread_) return;
  wake_->wake();
  host_.clock.joinThread(*thread_);
  thread_.reset();
}

void ScreenDrawing::drawEnd() {
  view_.restore(screen_.cells(), screen_.cursor());
}

// Called with the lock held.
void ScreenDrawing::changed() {
  if (screen_.bells() != bellsRung_) {
    bellsRung_ = screen_.bells();
    view_.ringBell();
  }
  view_.changed(screen_.cells(), screen_.cursor());
}

void ScreenDrawing::drawWhenQuiet() {
  for (;;) {
    wake_->wait(DrawPace::kIntervalMicros);
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    followStops();
    view_.drawIfQuiet(screen_.cells(), screen_.cursor());
  }
}

// Called with the lock held, so the program changes nothing meanwhile: the
// screen's part around a stop is the terminal's output state (put back as it
// was before the run) and, on going on, the whole screen drawn anew, whatever
// was written on the terminal meanwhile.
void ScreenDrawing::followStops() {
  stops_.follow([this] { view_.restore(screen_.cells(), screen_.cursor()); },
                [this] {
                  view_.redrawAll();
                  view_.flush(screen_.cells(), screen_.cursor());
                });
}

}  // namespace kelpod3
