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
    : runtime_(runtime), fileListCheck_(runtime, state_.record, kNextPass) {}

void Driver::run() {
  Place place = kStart;
  while (place != kFinished) {
    const std::optional<TrappedError> error = runFrom(place);
    place = error ? runtime_.trap.route(*error) : kFinished;
  }
}

// From `place` to the normal end, or to the first error: the one the scan
// returned, or one raised anywhere on the way.
std::optional<TrappedError> Driver::runFrom(Place place) {
  try {
    if (place == kStart) startUp();
    if (std::optional<TrappedError> failure = scanLoop()) return failure;
    finish();
    return std::nullopt;
  } catch (const RunError& raised) {
    return TrappedError{raised};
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
  channels.openInput(kConfigChannel, "KELPOD3.CFG");
  runtime_.statementCheck();
  state_.listingPath = channels.readItem(kConfigChannel);
  runtime_.statementCheck();
  state_.areaFilePath = channels.readItem(kConfigChannel);
  runtime_.statementCheck();
  state_.requestFilePath = channels.readItem(kConfigChannel);
  runtime_.statementCheck();
  channels.closeChannel(kConfigChannel);
}

void Driver::openFiles() {
  Channels& channels = runtime_.channels;
  runtime_.statementCheck();
  channels.openInput(kListingChannel, state_.listingPath);
  runtime_.statementCheck();
  channels.openOutput(kAreaFileChannel, state_.areaFilePath);
  runtime_.statementCheck();
  channels.openOutput(kRequestFileChannel, state_.requestFilePath);
  runtime_.statementCheck();
  channels.openOutput(kLogChannel, "KELPOD3.LOG");
}

std::optional<TrappedError> Driver::scanLoop() {
  runtime_.markScanBegun();
  Channels& channels = runtime_.channels;
  for (;;) {
    runtime_.statementCheck();
    channels.closeChannel(kFileListChannel);
    runtime_.statementCheck();
    // A listing whose rest is only spaces ends the scan like its end does.
    if (channels.atEndOfItems(kListingChannel)) return std::nullopt;
    runtime_.statementCheck();
    state_.record.header = channels.readItem(kListingChannel);
    if (std::optional<TrappedError> failure = handleItem(runtime_, state_, fileListCheck_)) {
      return failure;
    }
  }
}

void Driver::finish() {
  runtime_.statementCheck();
  runtime_.printer.printNumber(kScreen, state_.areaCount);
  runtime_.printer.printLine(kScreen, "File areas.");
  runtime_.statementCheck();
  runtime_.channels.closeAll();
  runtime_.trap.endRun();
}

}  // namespace kelpod3
