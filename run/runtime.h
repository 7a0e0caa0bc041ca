// Everything a run of the program uses besides its own data: the host, the
// console, the channels, the printer, the error trap, the keyboard watch and
// the notes, with the statement check that runs before every statement of the
// program. Making it reads the drive table (OutsideDriveC) and opens nothing.
#pragma once

#include <source_location>

#include "errors/break_end.h"
#include "files/channels.h"
#include "host/host.h"
#include "run/error_trap.h"
#include "run/keyboard_watch.h"
#include "run/notes.h"
#include "screen/console.h"
#include "screen/printer.h"

namespace kelpod3 {

class Runtime {
 public:
  explicit Runtime(Host& platform);

  // Notes the statement about to run and reacts to the keyboard: throws
  // BreakEnd when the run must end. Inline: it runs before every statement,
  // and mostly there is nothing to react to.
  void statementCheck(std::source_location where = std::source_location::current()) {
    trap.noteStatement(where);
    if (int signal = keyboard.takeEvents()) throw BreakEnd{signal};
  }

  // The scan over the listing has begun: from now on an end of the run keeps
  // what the outputs received instead of their old contents.
  void markScanBegun() { scanBegun_ = true; }
  bool scanBegun() const { return scanBegun_; }

  Host& host;
  Console console;
  Channels channels;
  Printer printer;
  ErrorTrap trap;
  KeyboardWatch keyboard;
  Notes notes;

 private:
  bool scanBegun_ = false;
};

}  // namespace kelpod3
