// The following of the process's stops on a terminal that the run changed:
// before a stop asked for (SIGTSTP) the terminal is put back as it was before
// the run and the process stops; once it goes on (from that stop, from one
// that nobody could catch, or by a continue that took the stop back before it
// was obeyed) the terminal is set as the run has it again. The key mode is
// always the run's; a drawn screen adds its own part (the cursor, line wrap,
// the cells), given to follow. Which of a stop and a continue came later
// decides, as the host hands them out (Signals::takeStop).
//
// Threads: watch from the program's thread, before the thread that follows
// starts; follow from that one thread.
#pragma once

#include <functional>

#include "host/host.h"

namespace kelpod3 {

class StopFollower {
 public:
  explicit StopFollower(Host& host) : host_(host) {}

  // From now on the stops wait for follow.
  void watch();
  // Follows what happened since the last call: `putBack` runs before the
  // key mode is left and the process stops; `drawAnew` after the process
  // goes on, once the key mode is set again.
  void follow(const std::function<void()>& putBack, const std::function<void()>& drawAnew);

 private:
  Host& host_;
};

}  // namespace kelpod3
