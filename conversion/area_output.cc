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

void writeAreaBlock(Runtime& runtime, const AreaRecord& record) {
  Printer& printer = runtime.printer;
  runtime.statementCheck();
  printer.tabTo(kAreaFile, 5);
  printer.printLine(kAreaFile, record.header);
  constexpr std::int16_t kLineColumns[4] = {9, 9, 9, 5};
  for (int i = 0; i < 4; ++i) {
    runtime.statementCheck();
    printer.tabTo(kAreaFile, kLineColumns[i]);
    printer.printLine(kAreaFile, record.recordLines[i]);
  }
  runtime.statementCheck();
  printer.printLine(kAreaFile, Text());
}

// "Request path " goes out before its count is worked out, so that an empty
// record line 2 (count -1, error 5) leaves the prefix without a line end.
// The count and the cut come from the listing's record line 2.
void writeRequestLine(Runtime& runtime, RunState& state, float line2Length) {
  runtime.statementCheck();
  state.operation = {FileRole::RequestFile, FileStep::Write};
  runtime.printer.printText(kRequestFile, kRequestPrefix);
  state.operation = {FileRole::Listing, FileStep::ReadArea};
  runtime.statementCheck();
  std::int16_t count = roundToInteger(line2Length - 1);
  runtime.statementCheck();
  const Text pathPart = leftPart(state.record.areaPath, count);
  state.operation = {FileRole::RequestFile, FileStep::Write};
  runtime.printer.printLine(kRequestFile, pathPart);
}

void writeProgressLine(Runtime& runtime, const AreaRecord& record) {
  Printer& printer = runtime.printer;
  runtime.statementCheck();
  runtime.console.locate(5, 1, 0, 7, 7);
  runtime.statementCheck();
  printer.printText(kScreen, midPart(record.header, 10));
  runtime.statementCheck();
  printer.tabTo(kScreen, 15);
  runtime.statementCheck();
  printer.printText(kScreen, midPart(record.recordLines[1], 17));
  runtime.statementCheck();
  printer.tabTo(kScreen, 78);
  runtime.statementCheck();
  printer.printText(kScreen, kSpace);
}

}  // namespace

void writeDivisionLine(Runtime& runtime, const Text& line) {
  runtime.statementCheck();
  runtime.printer.printLine(kAreaFile, line);
  runtime.statementCheck();
  runtime.printer.printLine(kAreaFile, kSpace);
}

void writeArea(Runtime& runtime, RunState& state) {
  runtime.statementCheck();
  float line2Length = textLength(state.record.recordLines[1]);
  state.operation = {FileRole::AreaFile, FileStep::Write};
  writeAreaBlock(runtime, state.record);
  writeRequestLine(runtime, state, line2Length);
  writeProgressLine(runtime, state.record);
  runtime.statementCheck();
  state.areaCount = state.areaCount + 1;
}

}  // namespace kelpod3
