/*
 * Turns the event taken from the host into terminal steps: a stop runs them all, a continue only
 * the last two.
 */
#include "screen/stop_follower.h"

namespace kelpod3 {

void StopFollower::watch() {
  host_.signals.watchStops();
}

void StopFollower::follow(const std::function<void()>& putBack,
                          const std::function<void()>& drawAnew) {
  switch (host_.signals.takeStop()) {
    case StopEvent::None:
      return;
    case StopEvent::Stop:
      putBack();
      host_.terminal.leaveKeyMode();
      host_.signals.stopProcess();
      break;
    case StopEvent::Continued:
      break;
  }
  // Also reached when a late continue kept stopProcess from stopping, so the key mode left above
  // is set again.
  host_.terminal.resumeKeyMode();
  drawAnew();
}

}  // namespace kelpod3
