/*
 * Builds the parts of a run in dependency order, then copies the drive notes into the run's notes.
 */
#include "run/runtime.h"

namespace kelpod3 {

Runtime::Runtime(Host& platform)
    : host(platform),
      console(platform, streamWait),
      channels(platform, streamWait),
      printer(console, channels),
      keyboard(platform, console) {
  for (const std::string& note : channels.driveNotes()) notes.add(note);
}

}  // namespace kelpod3
