// The one area record of the run: the current line and the last area read.
// Fields keep their texts from one pass to the next until overwritten.
#pragma once

#include <array>
#include <cstdint>

#include "conversion/file_operation.h"
#include "text/text.h"

namespace kelpod3 {

struct AreaRecord {
  Text header;                      // the item read in this pass
  std::array<Text, 4> recordLines;  // record lines 1 to 4 of the last area
  Text areaPath;                    // cut from record line 3
};

// What the driver holds for the whole run besides the channels.
struct RunState {
  Text listingPath;
  Text areaFilePath;
  Text requestFilePath;
  float areaCount = 0;  // a single, as the count line shows it
  AreaRecord record;
  Text fileListName;              // the last area's: its path and "files.bbs"
  FileOperation operation;        // the step on a file in progress
  std::uint32_t headerLine = 0;   // the listing's line of `record.header`
  std::uint32_t loggedAreas = 0;  // the areas written to the log
};

}  // namespace kelpod3
