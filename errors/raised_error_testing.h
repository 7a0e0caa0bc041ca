// For tests: runs a call and tells which numbered error it raised, 0 when it
// returned normally. Lets a table of cases hold results and errors side by side.
#pragma once

#include "errors/run_error.h"

namespace kelpod3 {

template <typename Call>
int raisedError(Call&& call) {
  try {
    call();
  } catch (const RunError& error) {
    return error.number;
  }
  return 0;
}

}  // namespace kelpod3
