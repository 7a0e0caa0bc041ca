// The check made before every statement of the program: it notes the
// statement's place for the address of a fatal report and takes the
// keyboard's and the signals' events, throwing BreakEnd when the run must
// end. Inline: it runs before every statement, and mostly there is nothing to
// react to.
#pragma once

#include "run/break_end.h"
#include "run/error_trap.h"
#include "run/keyboard_watch.h"
#include "run/source_place.h"

namespace kelpod3 {

class StatementCheck {
 public:
  StatementCheck(ErrorTrap& trap, KeyboardWatch& keyboard) : trap_(trap), keyboard_(keyboard) {}

  void operator()(SourcePlace where = SourcePlace::current()) {
    trap_.noteStatement(where);
    if (int signal = keyboard_.takeEvents()) throw BreakEnd{signal};
  }

 private:
  ErrorTrap& trap_;
  KeyboardWatch& keyboard_;
};

}  // namespace kelpod3
