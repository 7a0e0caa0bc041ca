// The area-listing scanner: sorts each item of the listing and, for an area
// header, reads the area's four record lines and cuts its area path.
#pragma once

#include <optional>

#include "conversion/area_record.h"
#include "conversion/file_list_check.h"
#include "run/statement_check.h"
#include "screen/console.h"
#include "screen/printer.h"

namespace kelpod3 {

enum class ItemKind { Ignored, DivisionLine, AreaHeader };

// What an item of the listing is: a division line (it holds "FileDiv"), an
// area header ("FileArea" at its start and a tag that is not excluded), or
// nothing the scan uses.
ItemKind classifyItem(const Text& item);

// What a pass of the scan touches besides its own data.
struct ScanTools {
  Channels& channels;
  Printer& printer;
  Console& console;
  StatementCheck& check;
  FileListCheck& fileListCheck;
};

// The rest of a pass after the driver has read `state.record.header`; the
// failure of the file-list open, for the trap, when there is one.
std::optional<RunError> handleItem(ScanTools& tools, RunState& state);

// Reads record lines 1 to 4 from the listing (channel 1) and cuts the path.
void readAreaRecord(Channels& channels, StatementCheck& check, AreaRecord& record);

// The area path: from the character before the first ":\" whose colon stands
// at position 9 or later to the end of the line. Error 5 when there is none
// (6 for a line of 32766 or 32767 characters).
Text extractAreaPath(const Text& line, StatementCheck& check);

}  // namespace kelpod3
