// Everything a run of the program uses besides its own data: the room for its
// texts (in use while the run lives), the host, the console, the channels, the
// printer, the error trap, the keyboard watch, the statement check that runs
// before every statement of the program, and the notes. Making it reads the drive table
// (NoCurrentDirectory) and opens nothing.
#pragma once

#include "files/channels.h"
#include "host/host.h"
#include "run/error_trap.h"
#include "run/keyboard_watch.h"
#include "run/notes.h"
#include "run/statement_check.h"
#include "screen/console.h"
#include "screen/printer.h"
#include "text/text.h"

namespace kelpod3 {

class Runtime {
 public:
  explicit Runtime(Host& platform);

  // The scan over the listing has begun: from now on an end of the run keeps
  // what the outputs received instead of their old contents.
  void markScanBegun() { scanBegun_ = true; }
  bool scanBegun() const { return scanBegun_; }

  // The room for the run's texts, in use while the run lives.
  TextStore textStore;
  TextStore::InUse textStoreInUse{textStore};
  Host& host;
  // How the run's stream waits end: the closing limits them (runToEnd).
  StreamWait streamWait;
  Console console;
  Channels channels;
  Printer printer;
  ErrorTrap trap;
  KeyboardWatch keyboard;
  StatementCheck statementCheck{trap, keyboard};
  Notes notes;

 private:
  bool scanBegun_ = false;
};

}  // namespace kelpod3
