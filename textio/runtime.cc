/*
 * Ties console, channels, printer and keyboard to one host; a check notes its statement before a
 * pending signal throws BreakEnd.
 */
#include "textio/runtime.h"

namespace kelpod3 {

Runtime::Runtime(Host& platform)
    : host(platform),
      console(platform),
      channels(platform),
      printer(console, channels),
      keyboard(platform, console) {}

void Runtime::statementCheck(std::source_location where) {
  trap.noteStatement(where);
  if (int signal = keyboard.takeEvents()) throw BreakEnd{signal};
}

}  // namespace kelpod3
