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

std::optional<RunError> handleItem(ScanTools& tools, RunState& state) {
  StatementCheck& check = tools.check;
  check();
  ItemKind kind = classifyItem(state.record.header);
  check();
  if (kind == ItemKind::Ignored) return std::nullopt;
  check();
  if (kind == ItemKind::DivisionLine) {
    state.operation = {FileRole::AreaFile, FileStep::Write};
    writeDivisionLine(tools.printer, check, state.record.header);
    return std::nullopt;
  }
  state.operation = {FileRole::Listing, FileStep::ReadArea};
  check();
  readAreaRecord(tools.channels, check, state.record);
  const FileListResult fileList = tools.fileListCheck.check(state);
  if (fileList.usable) writeArea(tools.printer, tools.console, check, state);
  return fileList.failure;
}

void readAreaRecord(Channels& channels, StatementCheck& check, AreaRecord& record) {
  for (Text& line : record.recordLines) {
    check();
    line.clear();
    channels.readLine(kListingChannel, line);
  }
  check();
  record.areaPath.clear();
  record.areaPath = extractAreaPath(record.recordLines[2], check);
}

Text extractAreaPath(const Text& line, StatementCheck& check) {
  check();
  float start = findText(9, line, kDriveRoot);
  start = start - 1;
  check();
  float end = textLength(line);
  check();
  // Each argument is converted in turn, so a failing count conversion (6)
  // comes before midPart's own refusal of the start (5).
  std::int16_t from = roundToInteger(start);
  std::int16_t count = roundToInteger(end - start + 1);
  return midPart(line, from, count);
}

}  // namespace kelpod3
