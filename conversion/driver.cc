#include "conversion/driver.h"

#include <string>

#include "conversion/area_scanner.h"
#include "conversion/channel_numbers.h"
#include "text/text_ops.h"

namespace kelpod3 {

namespace {

// The places the program runs from: its start, and the top of a scan pass,
// where the scan resumes after the trap's handler has logged an area.
constexpr Place kStart = 0;
constexpr Place kNextPass = 1;
constexpr Place kFinished = 2;

const PrintTarget kScreen = PrintTarget::console();

std::string titleLine() {
  std::string text =
      "        KELPOD v" KELPOD3_VERSION " Area file converter for file-area listings";
  text.resize(78, ' ');
  return "\xBA" + text + "\xBA";
}

}  // namespace

Driver::Driver(Runtime& runtime)
    : runtime_(runtime),
      fileNotes_(runtime.channels, runtime.notes),
      fileListCheck_(runtime.channels, runtime.printer, runtime.trap, runtime.statementCheck,
                     kNextPass),
      scanTools_{runtime.channels, runtime.printer, runtime.console, runtime.statementCheck,
                 fileListCheck_} {}

void Driver::run() {
  Place place = kStart;
  while (place != kFinished) {
    const std::optional<RunError> error = runFrom(place);
    place = error ? runtime_.trap.route(*error) : kFinished;
  }
}

void Driver::noteEnd(const RunEnd& end) {
  if (end.kind == EndKind::Fatal) fileNotes_.noteFatalEnd(end.number, state_);
  fileNotes_.noteHostShortfalls();
  fileNotes_.checkLineEnds();
  fileNotes_.noteLoggedAreas(state_);
}

// From `place` to the normal end, or to the first error: the one the scan
// returned, or one raised anywhere on the way.
std::optional<RunError> Driver::runFrom(Place place) {
  try {
    if (place == kStart) startUp();
    if (std::optional<RunError> failure = scanLoop()) return failure;
    finish();
    return std::nullopt;
  } catch (const RunError& raised) {
    return raised;
  }
}

void Driver::startUp() {
  runtime_.statementCheck();
  runtime_.console.clearScreen();
  runtime_.statementCheck();
  runtime_.channels.closeAll();
  drawTitleBox();
  readConfiguration();
  openFiles();
  runtime_.statementCheck();
  state_.areaCount = 0;
}

void Driver::drawTitleBox() {
  Printer& printer = runtime_.printer;
  runtime_.statementCheck();
  printer.printText(kScreen, charOf(201));
  printer.printText(kScreen, repeatChar(78, 205));
  printer.printLine(kScreen, charOf(187));
  runtime_.statementCheck();
  printer.printLine(kScreen, Text(titleLine()));
  runtime_.statementCheck();
  printer.printText(kScreen, charOf(200));
  printer.printText(kScreen, repeatChar(78, 205));
  printer.printLine(kScreen, charOf(188));
}

void Driver::readConfiguration() {
  Channels& channels = runtime_.channels;
  runtime_.statementCheck();
  openAs(FileRole::Configuration, kConfigChannel, Text("KELPOD3.CFG"), true);
  state_.operation = {FileRole::Configuration, FileStep::Read};
  runtime_.statementCheck();
  state_.listingPath = channels.readItem(kConfigChannel);
  runtime_.statementCheck();
  state_.areaFilePath = channels.readItem(kConfigChannel);
  runtime_.statementCheck();
  state_.requestFilePath = channels.readItem(kConfigChannel);
  fileNotes_.checkLineEnds();
  state_.operation = {FileRole::Configuration, FileStep::Close};
  runtime_.statementCheck();
  channels.closeChannel(kConfigChannel);
}

void Driver::openFiles() {
  runtime_.statementCheck();
  openAs(FileRole::Listing, kListingChannel, state_.listingPath, true);
  runtime_.statementCheck();
  openAs(FileRole::AreaFile, kAreaFileChannel, state_.areaFilePath, false);
  runtime_.statementCheck();
  openAs(FileRole::RequestFile, kRequestFileChannel, state_.requestFilePath, false);
  runtime_.statementCheck();
  openAs(FileRole::Log, kLogChannel, Text("KELPOD3.LOG"), false);
}

void Driver::openAs(FileRole role, std::int16_t number, const Text& name, bool forInput) {
  state_.operation = {role, FileStep::Open};
  fileNotes_.opening(role, name);
  if (forInput) {
    runtime_.channels.openInput(number, name);
  } else {
    runtime_.channels.openOutput(number, name);
  }
  fileNotes_.opened(role);
}

std::optional<RunError> Driver::scanLoop() {
  runtime_.markScanBegun();
  Channels& channels = runtime_.channels;
  for (;;) {
    state_.operation = {FileRole::FileList, FileStep::Close};
    runtime_.statementCheck();
    channels.closeChannel(kFileListChannel);
    state_.operation = {FileRole::Listing, FileStep::Read};
    state_.headerLine = channels.readProgress(kListingChannel).line;
    runtime_.statementCheck();
    // A listing whose rest is only spaces ends the scan like its end does.
    if (channels.atEndOfItems(kListingChannel)) return std::nullopt;
    runtime_.statementCheck();
    state_.record.header = channels.readItem(kListingChannel);
    if (std::optional<RunError> failure = handleItem(scanTools_, state_)) return failure;
  }
}

void Driver::finish() {
  runtime_.statementCheck();
  runtime_.printer.printNumber(kScreen, state_.areaCount);
  runtime_.printer.printLine(kScreen, "File areas.");
  fileNotes_.noteHostShortfalls();
  fileNotes_.checkLineEnds();
  fileNotes_.noteLoggedAreas(state_);
  runtime_.statementCheck();
  closeEachFile();
  // A failure while the files are closed is reported at the address of the
  // end of the run.
  runtime_.trap.noteStatement(SourcePlace::current());
}

// Every channel, in the order of their numbers, as closing them all does,
// each under the role of its file.
void Driver::closeEachFile() {
  constexpr struct {
    FileRole role;
    std::int16_t number;
  } kFiles[] = {{FileRole::Listing, kListingChannel},
                {FileRole::AreaFile, kAreaFileChannel},
                {FileRole::RequestFile, kRequestFileChannel},
                {FileRole::FileList, kFileListChannel},
                {FileRole::Log, kLogChannel}};
  for (const auto& file : kFiles) {
    state_.operation = {file.role, FileStep::Close};
    runtime_.channels.closeChannel(file.number);
  }
}

}  // namespace kelpod3
