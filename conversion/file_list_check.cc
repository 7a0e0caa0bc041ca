#include "conversion/file_list_check.h"

#include "conversion/channel_numbers.h"
#include "text/text_ops.h"

namespace kelpod3 {

namespace {

const PrintTarget kLog = PrintTarget::channel(kLogChannel);

// The texts of the check and its log lines, made once for the run.
const Text kFileListName("files.bbs");
const Text kLogIndent("  ");
const Text kEmptyNote("FILES.BBS is empty.");
const Text kFileListWord("FILES.BBS");
const Text kMissingFileMark("- Error ");
const Text kMissingFileWords(" File not found ");
const Text kMissingPathMark("* Error ");
const Text kMissingPathWords(" Path not found ");
const Text kOtherErrorMark("! Error ");
const Text kSpace(" ");

}  // namespace

FileListCheck::FileListCheck(Channels& channels, Printer& printer, ErrorTrap& trap,
                             StatementCheck& check, Place nextPass)
    : channels_(channels), printer_(printer), trap_(trap), check_(check), nextPass_(nextPass) {}

FileListResult FileListCheck::check(RunState& state) {
  check_();
  trap_.armTrap([this, &state](const RunError& error) { return handleError(error, state); });
  state.fileListName = join(state.record.areaPath, kFileListName);
  state.operation = {FileRole::FileList, FileStep::Open};
  check_();
  // Every failure of the open comes back as a value: a missing file list is
  // routine, and raising it would cost more than the open.
  if (std::optional<RunError> failure =
          channels_.tryOpenInput(kFileListChannel, state.fileListName)) {
    return {false, failure};
  }
  state.operation = {FileRole::FileList, FileStep::Measure};
  check_();
  if (channels_.fileLength(kFileListChannel) < 4) {
    logEmpty(state);
    return {false, std::nullopt};
  }
  return {true, std::nullopt};
}

void FileListCheck::logEmpty(RunState& state) {
  state.operation = {FileRole::Log, FileStep::Write};
  printer_.printText(kLog, kLogIndent);
  printer_.printText(kLog, state.record.areaPath);
  printer_.printLine(kLog, kEmptyNote);
  ++state.loggedAreas;
}

void FileListCheck::logError(RunState& state, const Text& mark, std::int16_t number,
                             const Text& words) {
  state.operation = {FileRole::Log, FileStep::Write};
  printer_.printText(kLog, mark);
  printer_.printInteger(kLog, number);
  printer_.printText(kLog, words);
  printer_.printText(kLog, state.record.areaPath);
  printer_.printLine(kLog, kFileListWord);
  ++state.loggedAreas;
}

// A missing file list (53) or directory (76) is logged and the scan goes on.
// Any other failure of the file-list open is logged with its own message and
// the scan goes on as well; an error from anywhere else ends the run with
// the report it would have had without the trap.
TrapDecision FileListCheck::handleError(const RunError& error, RunState& state) {
  const auto number = static_cast<std::int16_t>(error.number);
  check_();
  if (error.is(Error::FileNotFound)) {
    logError(state, kMissingFileMark, number, kMissingFileWords);
    return TrapDecision::resumeAt(nextPass_);
  }
  check_();
  if (error.is(Error::PathNotFound)) {
    logError(state, kMissingPathMark, number, kMissingPathWords);
    return TrapDecision::resumeAt(nextPass_);
  }
  check_();
  if (error.origin == ErrorOrigin::TrialOpen) {
    Text words = join(join(kSpace, Text(messageText(number))), kSpace);
    logError(state, kOtherErrorMark, number, words);
    return TrapDecision::resumeAt(nextPass_);
  }
  return TrapDecision::endRun();
}

}  // namespace kelpod3
