#include "conversion/area_scanner.h"

#include "conversion/area_output.h"
#include "conversion/channel_numbers.h"
#include "textio/single.h"
#include "textio/text_ops.h"

namespace kelpod3 {

ItemKind classifyItem(const Text& item) {
  if (item == Text()) return ItemKind::Ignored;
  float divisionAt = findText(1, item, "FileDiv");
  if (divisionAt != 0) return ItemKind::DivisionLine;
  if (!(leftPart(item, 8) == "FileArea")) return ItemKind::Ignored;
  if (midPart(item, 10, 11) == "ALLFIX_BETA") return ItemKind::Ignored;
  if (midPart(item, 10, 12) == "ALLFIX_GAMMA") return ItemKind::Ignored;
  if (midPart(item, 10, 8) == "FILE_UPD") return ItemKind::Ignored;
  return ItemKind::AreaHeader;
}

void handleItem(Runtime& runtime, RunState& state, FileListCheck& fileListCheck) {
  runtime.statementCheck();
  ItemKind kind = classifyItem(state.record.header);
  runtime.statementCheck();
  if (kind == ItemKind::Ignored) return;
  runtime.statementCheck();
  if (kind == ItemKind::DivisionLine) {
    writeDivisionLine(runtime, state.record.header);
    return;
  }
  runtime.statementCheck();
  readAreaRecord(runtime, state.record);
  if (fileListCheck.check()) writeArea(runtime, state);
}

void readAreaRecord(Runtime& runtime, AreaRecord& record) {
  for (Text& line : record.recordLines) {
    runtime.statementCheck();
    line = Text();
    line = runtime.channels.readLine(kListingChannel);
  }
  runtime.statementCheck();
  record.areaPath = Text();
  record.areaPath = extractAreaPath(runtime, record.recordLines[2]);
}

Text extractAreaPath(Runtime& runtime, const Text& line) {
  runtime.statementCheck();
  float start = findText(9, line, ":\\");
  start = start - 1;
  runtime.statementCheck();
  float end = textLength(line);
  runtime.statementCheck();
  // Each argument is converted in turn, so a failing count conversion (6)
  // comes before midPart's own refusal of the start (5).
  std::int16_t from = roundToInteger(start);
  std::int16_t count = roundToInteger(end - start + 1);
  return midPart(line, from, count);
}

}  // namespace kelpod3
