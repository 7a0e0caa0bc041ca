// BreakEnd: thrown when a break key or a terminating signal ends the run: by
// the statement check, or by a wait of a stream that the pending signal cut
// short. It is never trapped; the end of the run carries it out.
#pragma once

namespace kelpod3 {

struct BreakEnd {
  int signal;
};

}  // namespace kelpod3
