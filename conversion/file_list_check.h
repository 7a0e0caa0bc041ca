// The file-list check: an accepted area goes on only when the file
// "files.bbs" in its directory opens on channel 4 and holds at least 4 bytes.
// A failed open is returned as an error (origin TrialOpen) for the driver to
// hand to the trap; the trap hands it to this check's handler, which logs the
// area and resumes at the next pass. A file list of fewer than 4 bytes is
// logged here.
#pragma once

#include <optional>

#include "conversion/area_record.h"
#include "files/channels.h"
#include "run/error_trap.h"
#include "run/statement_check.h"
#include "screen/printer.h"

namespace kelpod3 {

// What the check found: the area goes on (`usable`), it was logged as empty,
// or the open failed with `failure`.
struct FileListResult {
  bool usable = false;
  std::optional<RunError> failure;
};

class FileListCheck {
 public:
  // `nextPass` is the place where the scan resumes after a logged error.
  FileListCheck(Channels& channels, Printer& printer, ErrorTrap& trap, StatementCheck& check,
                Place nextPass);

  // Arms the trap, opens the file list of the area in `state.record` (its
  // name kept in `state.fileListName`) and tests its length.
  FileListResult check(RunState& state);

 private:
  TrapDecision handleError(const RunError& error, RunState& state);
  void logEmpty(RunState& state);
  void logError(RunState& state, const Text& mark, std::int16_t number, const Text& words);

  Channels& channels_;
  Printer& printer_;
  ErrorTrap& trap_;
  StatementCheck& check_;
  Place nextPass_;
};

}  // namespace kelpod3
