#include "conversion/area_scanner.h"

#include <cstddef>
#include <string_view>

#include "conversion/area_output.h"
#include "conversion/channel_numbers.h"
#include "text/single.h"
#include "text/text_ops.h"

namespace kelpod3 {

namespace {

// The words the scan looks for, made once for the run.
const Text kDivisionWord("FileDiv");
const Text kAreaWord("FileArea");
const Text kBetaArea("ALLFIX_BETA");
const Text kGammaArea("ALLFIX_GAMMA");
const Text kUpdateArea("FILE_UPD");
const Text kDriveRoot(":\\");

// Whether `word` stands in `item` at position `start` (counted from 1): what
// cutting as many characters from there and comparing them would tell,
// without making the cut.
bool standsAt(const Text& item, std::size_t start, const Text& word) {
  const std::string_view bytes = item.bytes();
  return start - 1 <= bytes.size() && bytes.substr(start - 1).starts_with(word.bytes());
}

}  // namespace

ItemKind classifyItem(const Text& item) {
  if (item.empty()) return ItemKind::Ignored;
  float divisionAt = findText(1, item, kDivisionWord);
  if (divisionAt != 0) return ItemKind::DivisionLine;
  if (!standsAt(item, 1, kAreaWord)) return ItemKind::Ignored;
  if (standsAt(item, 10, kBetaArea)) return ItemKind::Ignored;
  if (standsAt(item, 10, kGammaArea)) return ItemKind::Ignored;
  if (standsAt(item, 10, kUpdateArea)) return ItemKind::Ignored;
  return ItemKind::AreaHeader;
}

std::optional<TrappedError> handleItem(Runtime& runtime, RunState& state,
                                       FileListCheck& fileListCheck) {
  runtime.statementCheck();
  ItemKind kind = classifyItem(state.record.header);
  runtime.statementCheck();
  if (kind == ItemKind::Ignored) return std::nullopt;
  runtime.statementCheck();
  if (kind == ItemKind::DivisionLine) {
    state.operation = {FileRole::AreaFile, FileStep::Write};
    writeDivisionLine(runtime, state.record.header);
    return std::nullopt;
  }
  state.operation = {FileRole::Listing, FileStep::ReadArea};
  runtime.statementCheck();
  readAreaRecord(runtime, state.record);
  const FileListResult fileList = fileListCheck.check();
  if (fileList.usable) writeArea(runtime, state);
  return fileList.failure;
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
  float start = findText(9, line, kDriveRoot);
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
