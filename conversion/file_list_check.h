// The file-list check: an accepted area goes on only when the file
// "files.bbs" in its directory opens on channel 4 and holds at least 4 bytes.
// A missing file list or directory is an error of the open, which goes to the
// error trap and from there to this check's handler: it logs the area and
// resumes at the next pass. A file list of fewer than 4 bytes is logged too.
#pragma once

#include "conversion/area_record.h"
#include "run/runtime.h"

namespace kelpod3 {

class FileListCheck {
 public:
  // `nextPass` is the place where the scan resumes after a logged error.
  FileListCheck(Runtime& runtime, const AreaRecord& record, Place nextPass);

  // Arms the trap and opens the file list; true when the area goes on to the
  // area output, false when it was logged as empty.
  bool check();

 private:
  Place handleError(const RunError& error);
  void logEmpty();
  void logError(const Text& mark, std::int16_t number, const Text& words);

  Runtime& runtime_;
  const AreaRecord& record_;
  Place nextPass_;
  bool opening_ = false;  // the file-list open is under way
};

}  // namespace kelpod3
