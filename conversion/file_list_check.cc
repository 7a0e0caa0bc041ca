#include "conversion/file_list_check.h"

#include "conversion/channel_numbers.h"
#include "text/text_ops.h"

namespace kelpod3 {

namespace {

const PrintTarget kLog = PrintTarget::channel(kLogChannel);

// The origin of an error of the file-list open.
constexpr Origin kFileListOpen = 1;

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

FileListCheck::FileListCheck(Runtime& runtime, RunState& state, Place nextPass)
    : runtime_(runtime), operation_(state.operation), record_(state.record), nextPass_(nextPass) {}

FileListResult FileListCheck::check() {
  runtime_.statementCheck();
  runtime_.trap.armTrap([this](const TrappedError& trapped) { return handleError(trapped); });
  operation_ = {FileRole::FileList, FileStep::Open};
  runtime_.statementCheck();
  // Every failure of the open comes back as a value: a missing file list is
  // routine, and raising it would cost more than the open.
  if (const std::optional<RunError> failure =
          runtime_.channels.tryOpenInput(kFileListChannel, join(record_.areaPath, kFileListName))) {
    return {false, TrappedError{*failure, kFileListOpen}};
  }
  operation_ = {FileRole::FileList, FileStep::Measure};
  runtime_.statementCheck();
  if (runtime_.channels.fileLength(kFileListChannel) < 4) {
    logEmpty();
    return {false, std::nullopt};
  }
  return {true, std::nullopt};
}

void FileListCheck::logEmpty() {
  operation_ = {FileRole::Log, FileStep::Write};
  Printer& printer = runtime_.printer;
  printer.printText(kLog, kLogIndent);
  printer.printText(kLog, record_.areaPath);
  printer.printLine(kLog, kEmptyNote);
}

void FileListCheck::logError(const Text& mark, std::int16_t number, const Text& words) {
  operation_ = {FileRole::Log, FileStep::Write};
  Printer& printer = runtime_.printer;
  printer.printText(kLog, mark);
  printer.printInteger(kLog, number);
  printer.printText(kLog, words);
  printer.printText(kLog, record_.areaPath);
  printer.printLine(kLog, kFileListWord);
}

// A missing file list (53) or directory (76) is logged and the scan goes on.
// Any other failure of the file-list open is logged with its own message and
// the scan goes on as well; an error from anywhere else ends the run with
// the report it would have had without the trap.
Place FileListCheck::handleError(const TrappedError& trapped) {
  std::int16_t number = runtime_.trap.errorNumber();
  runtime_.statementCheck();
  if (number == numberOf(Error::FileNotFound)) {
    logError(kMissingFileMark, number, kMissingFileWords);
    return runtime_.trap.resumeAt(nextPass_);
  }
  runtime_.statementCheck();
  if (number == numberOf(Error::PathNotFound)) {
    logError(kMissingPathMark, number, kMissingPathWords);
    return runtime_.trap.resumeAt(nextPass_);
  }
  runtime_.statementCheck();
  if (trapped.origin == kFileListOpen) {
    Text words = join(join(kSpace, Text(messageText(number))), kSpace);
    logError(kOtherErrorMark, number, words);
    return runtime_.trap.resumeAt(nextPass_);
  }
  runtime_.trap.endWithHandledError();
}

}  // namespace kelpod3
