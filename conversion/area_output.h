// The area output: division lines and accepted areas go to the area file
// (channel 2), a "Request path " line per area to the request file (channel
// 3), the progress line to row 5 of the console, and the area count grows.
#pragma once

#include "conversion/area_record.h"
#include "run/statement_check.h"
#include "screen/console.h"
#include "screen/printer.h"

namespace kelpod3 {

// The division block: the line unchanged, then a line holding one space.
void writeDivisionLine(Printer& printer, StatementCheck& check, const Text& line);

// The area block, the request line and the progress line of the area in
// `state.record`; adds 1 to the area count.
void writeArea(Printer& printer, Console& console, StatementCheck& check, RunState& state);

}  // namespace kelpod3
