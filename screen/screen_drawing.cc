#include "screen/screen_drawing.h"

#include "screen/draw_pace.h"

namespace kelpod3 {

ScreenDrawing::ScreenDrawing(Host& host, TerminalBackend& view, const ScreenModel& screen)
    : host_(host), screen_(screen), view_(view) {}

ScreenDrawing::~ScreenDrawing() {
  stop();
}

bool ScreenDrawing::start() {
  if (started_) return true;
  started_ = true;
  wake_ = host_.clock.newWakeup();
  host_.signals.watchStops();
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

// Called with the lock held, so the program changes nothing meanwhile. A stop
// asked for leaves the terminal as it was before the run, then stops the
// process; on going on (from that stop, or from one that nobody could catch)
// the key mode is set again and the whole screen drawn anew, whatever was
// written on the terminal meanwhile.
void ScreenDrawing::followStops() {
  const StopEvents events = host_.signals.takeStops();
  if (events.stopWanted) {
    view_.restore(screen_.cells(), screen_.cursor());
    host_.terminal.leaveKeyMode();
    host_.signals.stopProcess();
  }
  if (events.stopWanted || events.continued) {
    host_.terminal.resumeKeyMode();
    view_.redrawAll();
    view_.flush(screen_.cells(), screen_.cursor());
  }
}

}  // namespace kelpod3
