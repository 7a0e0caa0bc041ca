// The run driver: draws the title box, reads the three paths of KELPOD3.CFG,
// opens the listing and the three outputs, scans the listing pass by pass and
// shows the area count. It is the one place that hands errors to the trap:
// each error raised on the way, and the failure the file-list check returns;
// the trap gives the place to run from next, or ends the run. Before each
// step on a file it says which (RunState::operation), for the notes on an
// end that is not the normal one.
#pragma once

#include <optional>

#include "conversion/area_record.h"
#include "conversion/area_scanner.h"
#include "conversion/file_list_check.h"
#include "conversion/file_notes.h"
#include "run/run_end.h"
#include "run/runtime.h"

namespace kelpod3 {

class Driver {
 public:
  explicit Driver(Runtime& runtime);

  // The whole run up to its normal end; every other end leaves by the
  // run layer's exceptions (FatalEnd from the trap, BreakEnd from a
  // statement check), which runToEnd catches.
  void run();

  // What the driver adds to the notes once runToEnd has decided an end:
  // which file a fatal report is about, and line ends of LF without CR.
  void noteEnd(const RunEnd& end);

 private:
  std::optional<RunError> runFrom(Place place);
  void startUp();
  void drawTitleBox();
  void readConfiguration();
  void openFiles();
  void openAs(FileRole role, std::int16_t number, const Text& name, bool forInput);
  std::optional<RunError> scanLoop();
  void finish();
  void closeEachFile();

  Runtime& runtime_;
  RunState state_;
  FileNotes fileNotes_;
  FileListCheck fileListCheck_;
  ScanTools scanTools_;
};

}  // namespace kelpod3
