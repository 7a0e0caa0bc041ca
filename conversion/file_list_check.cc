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

FileListCheck::FileListCheck(Runtime& runtime, const AreaRecord& record, Place nextPass)
    : runtime_(runtime), record_(record), nextPass_(nextPass) {}

bool FileListCheck::check() {
  runtime_.statementCheck();
  runtime_.trap.armTrap([this](const RunError& error) { return handleError(error); });
  runtime_.statementCheck();
  opening_ = true;
  const std::optional<Error> missing = runtime_.channels.openInputOrMissing(
      kFileListChannel, join(record_.areaPath, kFileListName), Access::NotStated);
  opening_ = false;
  if (missing) {
    // A missing file list is routine: it goes to the trap as a value rather
    // than by being raised, which would cost more than the open. The handler
    // logs the area and resumes at the next pass, where a rejected area goes.
    runtime_.trap.route(RunError{numberOf(*missing)});
    return false;
  }
  runtime_.statementCheck();
  if (runtime_.channels.fileLength(kFileListChannel) < 4) {
    logEmpty();
    return false;
  }
  return true;
}

void FileListCheck::logEmpty() {
  Printer& printer = runtime_.printer;
  printer.printText(kLog, kLogIndent);
  printer.printText(kLog, record_.areaPath);
  printer.printLine(kLog, kEmptyNote);
}

void FileListCheck::logError(const Text& mark, std::int16_t number, const Text& words) {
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
Place FileListCheck::handleError(const RunError&) {
  bool fromOpen = opening_;
  opening_ = false;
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
  if (fromOpen) {
    Text words = join(join(kSpace, Text(messageText(number))), kSpace);
    logError(kOtherErrorMark, number, words);
    return runtime_.trap.resumeAt(nextPass_);
  }
  runtime_.trap.endWithHandledError();
}

}  // namespace kelpod3
