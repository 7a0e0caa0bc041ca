// The area-listing scanner: sorts each item of the listing and, for an area
// header, reads the area's four record lines and cuts its area path.
#pragma once

#include <optional>

#include "conversion/area_record.h"
#include "conversion/file_list_check.h"
#include "run/runtime.h"

namespace kelpod3 {

enum class ItemKind { Ignored, DivisionLine, AreaHeader };

ItemKind classifyItem(const Text& item);

// The rest of a pass after the driver has read `state.record.header`; the
// failure of the file-list open, for the trap, when there is one.
std::optional<TrappedError> handleItem(Runtime& runtime, RunState& state,
                                       FileListCheck& fileListCheck);

// Reads record lines 1 to 4 from the listing (channel 1) and cuts the path.
void readAreaRecord(Runtime& runtime, AreaRecord& record);

// The area path: from the character before the first ":\" whose colon stands
// at position 9 or later to the end of the line. Error 5 when there is none
// (6 for a line of 32766 or 32767 characters).
Text extractAreaPath(Runtime& runtime, const Text& line);

}  // namespace kelpod3
