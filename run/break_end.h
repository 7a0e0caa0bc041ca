// BreakEnd: thrown by the statement check alone (run/statement_check.h) when
// a break key or a terminating signal ends the run. It is never trapped;
// runToEnd (run/run_end.h) carries the end out.
#pragma once

namespace kelpod3 {

struct BreakEnd {
  int signal;
};

}  // namespace kelpod3
