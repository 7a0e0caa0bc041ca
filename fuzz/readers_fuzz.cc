// Fuzzes the item and line readers: a script of reads over random bytes, read
// as a file's (512-byte blocks) and as a character device's (one byte at a
// time) that holds the same bytes up to the first byte 26. Both must give the
// same values and errors; every value fits a text; an exhausted source stays
// so.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "errors/run_error.h"
#include "files/string_source.h"
#include "files/text_reader.h"
#include "fuzz/fuzz_check.h"

namespace kelpod3 {
namespace {

constexpr std::size_t kMaxFileSize = 40'000;
constexpr int kMaxDrainSteps = 4'000;
constexpr int kTooLong = numberOf(Error::IllegalFunctionCall);
constexpr int kPastEnd = numberOf(Error::InputPastEndOfFile);

enum class Read : std::uint8_t { Item, Line, AtEnd, AtEndOfItems };

struct Outcome {
  int error = 0;
  bool atEnd = false;
  std::string value;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

class ScriptRun {
 public:
  ScriptRun(const std::string& bytes, bool device)
      : source_(bytes, device ? StringSource::Kind::CharacterDevice : StringSource::Kind::File) {}

  // One read, checked against what the reads before it showed.
  Outcome step(Read read) {
    Outcome outcome;
    try {
      switch (read) {
        case Read::Item:
          outcome.value = std::string(reader_.readItem(source_).bytes());
          break;
        case Read::Line:
          outcome.value = std::string(reader_.readLine(source_).bytes());
          break;
        case Read::AtEnd:
          outcome.atEnd = TextReader::atEnd(source_);
          break;
        case Read::AtEndOfItems:
          outcome.atEnd = TextReader::atEndOfItems(source_);
          break;
      }
    } catch (const RunError& error) {
      outcome.error = error.number;
    }
    require(outcome.error == 0 || outcome.error == kTooLong || outcome.error == kPastEnd,
            "a read raises only 5 or 62");
    require(outcome.value.size() < static_cast<std::size_t>(Text::kMaxLength),
            "a value holds at most 32766 bytes");
    if (exhausted_) {
      require(outcome.error == kPastEnd || outcome.atEnd, "an exhausted source stays exhausted");
    }
    exhausted_ = exhausted_ || outcome.error == kPastEnd || outcome.atEnd;
    return outcome;
  }

  bool exhausted() const { return exhausted_; }

 private:
  StringSource source_;
  TextReader reader_;
  bool exhausted_ = false;
};

// The script, then reads taken from it in turn until the source is used up.
std::vector<Outcome> runScript(const std::string& bytes, bool device,
                               const std::vector<Read>& script) {
  ScriptRun run(bytes, device);
  std::vector<Outcome> outcomes;
  for (Read read : script) outcomes.push_back(run.step(read));
  for (int i = 0; !run.exhausted() && i < kMaxDrainSteps; ++i) {
    outcomes.push_back(run.step(script[static_cast<std::size_t>(i) % script.size()]));
  }
  return outcomes;
}

}  // namespace
}  // namespace kelpod3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpod3;
  FuzzedDataProvider input(data, size);
  std::vector<Read> script(input.ConsumeIntegralInRange<std::size_t>(1, 48));
  for (Read& read : script) read = static_cast<Read>(input.ConsumeIntegralInRange(0, 3));
  // Now and then a short body repeated reaches the long values that a text
  // cannot hold.
  const bool repeated = input.ConsumeIntegralInRange(0, 7) == 0;
  const int repeats = repeated ? 1 << input.ConsumeIntegralInRange(0, 12) : 1;
  const std::string body = input.ConsumeRemainingBytesAsString();
  std::string bytes;
  for (int i = 0; i < repeats && bytes.size() + body.size() <= kMaxFileSize; ++i) bytes += body;

  TextStore store;
  const TextStore::InUse inUse(store);
  const std::vector<Outcome> fromFile = runScript(bytes, false, script);
  const std::string untilEnd = bytes.substr(0, bytes.find('\x1A'));
  require(runScript(untilEnd, true, script) == fromFile,
          "a character device reads as a file does up to byte 26");
  runScript(bytes, true, script);
  require(store.used() == 0, "every text is given back");
  return 0;
}
