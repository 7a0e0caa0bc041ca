// The file-list check: an accepted area goes on only when the file
// "files.bbs" in its directory opens on channel 4 and holds at least 4 bytes.
// A failed open is returned as an error for the driver to hand to the trap,
// marked as the file-list open's; the trap hands it to this check's handler,
// which logs the area and resumes at the next pass. A file list of fewer
// than 4 bytes is logged here.
#pragma once

#include <optional>

#include "conversion/area_record.h"
#include "run/runtime.h"

namespace kelpod3 {

// What the check found: the area goes on (`usable`), it was logged as empty,
// or the open failed with `failure`.
struct FileListResult {
  bool usable = false;
  std::optional<TrappedError> failure;
};

class FileListCheck {
 public:
  // `nextPass` is the place where the scan resumes after a logged error.
  FileListCheck(Runtime& runtime, RunState& state, Place nextPass);

  // Arms the trap, opens the file list and tests its length.
  FileListResult check();

 private:
  Place handleError(const TrappedError& trapped);
  void logEmpty();
  void logError(const Text& mark, std::int16_t number, const Text& words);

  Runtime& runtime_;
  FileOperation& operation_;
  const AreaRecord& record_;
  Place nextPass_;
};

}  // namespace kelpod3
