/*
 * Prints an accepted area in three places, in a fixed order: its block to the area file, its path
 * to the request file, its progress line to the console. The texts come from the record in the run
 * state, which must be filled beforehand, and the operation in that state is changed along the way
 * to name the file step in progress.
 */
#include "conversion/area_output.h"

#include "conversion/channel_numbers.h"
#include "text/single.h"
#include "text/text_ops.h"

namespace kelpod3 {

namespace {

const PrintTarget kAreaFile = PrintTarget::channel(kAreaFileChannel);
const PrintTarget kRequestFile = PrintTarget::channel(kRequestFileChannel);
const PrintTarget kScreen = PrintTarget::console();

const Text kSpace(" ");
const Text kRequestPrefix("Request path ");

void writeAreaBlock(Printer& printer, StatementCheck& check, const AreaRecord& record) {
  check();
  printer.tabTo(kAreaFile, 5);
  printer.printLine(kAreaFile, record.header);
  constexpr std::int16_t kLineColumns[4] = {9, 9, 9, 5};
  for (int i = 0; i < 4; ++i) {
    check();
    printer.tabTo(kAreaFile, kLineColumns[i]);
    printer.printLine(kAreaFile, record.recordLines[i]);
  }
  check();
  printer.printLine(kAreaFile, Text());
}

// "Request path " goes out before its count is worked out, so that an empty
// record line 2 (count -1, error 5) leaves the prefix without a line end.
// The count and the cut come from the listing's record line 2.
void writeRequestLine(Printer& printer, StatementCheck& check, RunState& state, float line2Length) {
  check();
  state.operation = {FileRole::RequestFile, FileStep::Write};
  printer.printText(kRequestFile, kRequestPrefix);
  // The count and the cut belong to reading the listing, so an error in them is met under that
  // operation, not under the request file's.
  state.operation = {FileRole::Listing, FileStep::ReadArea};
  check();
  std::int16_t count = roundToInteger(line2Length - 1);
  check();
  const Text pathPart = leftPart(state.record.areaPath, count);
  state.operation = {FileRole::RequestFile, FileStep::Write};
  printer.printLine(kRequestFile, pathPart);
}

void writeProgressLine(Printer& printer, Console& console, StatementCheck& check,
                       const AreaRecord& record) {
  check();
  console.locate(5, 1, 0, 7, 7);
  check();
  // Position 10 skips "FileArea " (9 characters); position 17 below skips "Desc" and its 12
  // blanks.
  printer.printText(kScreen, midPart(record.header, 10));
  check();
  printer.tabTo(kScreen, 15);
  check();
  printer.printText(kScreen, midPart(record.recordLines[1], 17));
  check();
  // Tabbing to column 78 blanks what a longer earlier line left on the row.
  printer.tabTo(kScreen, 78);
  check();
  printer.printText(kScreen, kSpace);
}

}  // namespace

// Leaves the run state alone, so the caller sets the operation first.
void writeDivisionLine(Printer& printer, StatementCheck& check, const Text& line) {
  check();
  printer.printLine(kAreaFile, line);
  check();
  printer.printLine(kAreaFile, kSpace);
}

void writeArea(Printer& printer, Console& console, StatementCheck& check, RunState& state) {
  check();
  float line2Length = textLength(state.record.recordLines[1]);
  state.operation = {FileRole::AreaFile, FileStep::Write};
  writeAreaBlock(printer, check, state.record);
  writeRequestLine(printer, check, state, line2Length);
  writeProgressLine(printer, console, check, state.record);
  check();
  // Counted last, so an area whose output fails midway is not included.
  state.areaCount = state.areaCount + 1;
}

}  // namespace kelpod3
