// The run driver: draws the title box, reads the three paths of KELPOD3.CFG,
// opens the listing and the three outputs, scans the listing pass by pass and
// shows the area count. Every error raised on the way goes to the error trap,
// here, in `run`; the trap either resumes the scan or ends the run.
#pragma once

#include "conversion/area_record.h"
#include "conversion/file_list_check.h"
#include "run/runtime.h"

namespace kelpod3 {

class Driver {
 public:
  explicit Driver(Runtime& runtime);

  // The whole run up to its normal end; a fatal end or a break leaves by
  // the exceptions of the runtime (FatalEnd, BreakEnd).
  void run();

 private:
  Place runFrom(Place place);
  void startUp();
  void drawTitleBox();
  void readConfiguration();
  void openFiles();
  void scanLoop();
  void finish();

  Runtime& runtime_;
  RunState state_;
  FileListCheck fileListCheck_;
};

}  // namespace kelpod3
