// Fuzzes whole runs over the fake host: random listing bytes, a random or the
// usual configuration, area directories whose file lists are present, missing,
// short, long, locked or directories, and at most one injected host fault,
// lasting or gone once the error trap has taken the error it caused.
// Every run ends as the rules say (status 0 and the count; 4 and the count,
// with a note that names the host's reason, once a limit of the host kept a
// file list from being opened; a numbered error and its report; 255 and the
// message of an internal failure), leaves no file open and gives back every
// text. A run without a fault is repeated and must do the same again; under a
// fault on the write side every file ends either as it was or as a prefix of
// what the run without the fault wrote.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "conversion/driver.h"
#include "errors/run_error.h"
#include "fake/fake_host.h"
#include "files/host_errors.h"
#include "fuzz/fuzz_check.h"
#include "run/run_end.h"

namespace kelpod3 {
namespace {

constexpr const char* kUsualConfiguration = "AREAS.BBS\r\nAREA.OUT\r\nREQ.OUT\r\n";
constexpr const char* kAreaNames[] = {"A", "B", "C", "D", "E", "F"};
constexpr HostStatus kStatuses[] = {HostStatus::NotFound,      HostStatus::NoSuchDirectory,
                                    HostStatus::IsDirectory,   HostStatus::AccessDenied,
                                    HostStatus::Locked,        HostStatus::NoSpace,
                                    HostStatus::DirectoryFull, HostStatus::TooManyOpen,
                                    HostStatus::NameTooLong,   HostStatus::IoError,
                                    HostStatus::Other};

enum class FaultKind {
  None,
  DiskSpace,
  Write,
  Truncate,
  Close,
  Open,
  Create,
  Read,
  kMaxValue = Read
};

// Everything a run starts from, taken from the fuzz input once.
struct Setup {
  std::string configuration = kUsualConfiguration;
  std::string listing;
  int areaKinds[std::size(kAreaNames)] = {};
  bool outputTerminal = false;
  FaultKind faultKind = FaultKind::None;
  // The fault goes away once the error trap takes an error it caused (any
  // but 53 and 76, which every missing file list and directory give).
  bool transient = false;
  HostStatus faultStatus = HostStatus::Other;
  int faultAfter = 0;
};

bool writeSide(FaultKind kind) {
  return kind == FaultKind::DiskSpace || kind == FaultKind::Write || kind == FaultKind::Truncate ||
         kind == FaultKind::Close;
}

Setup readSetup(FuzzedDataProvider& input) {
  Setup setup;
  if (input.ConsumeBool()) setup.configuration = input.ConsumeRandomLengthString(96);
  setup.outputTerminal = input.ConsumeBool();
  for (int& kind : setup.areaKinds) kind = input.ConsumeIntegralInRange(0, 11);
  setup.faultKind = input.ConsumeEnum<FaultKind>();
  setup.transient = input.ConsumeBool();
  setup.faultStatus = input.PickValueInArray(kStatuses);
  setup.faultAfter = input.ConsumeIntegralInRange(0, 3000);
  setup.listing = input.ConsumeRemainingBytesAsString();
  return setup;
}

// The BBS: the working directory /bbs with the configuration and the
// listing, drive D: at /bbs/d with one directory per area name.
void plantTree(FakeHost& host, const Setup& setup) {
  host.files.addDirectory("/bbs/d");
  host.files.setCurrentDirectory("/bbs");
  host.environment.set("KELPOD3_DRIVE_D", "/bbs/d");
  host.files.addCharacterDevice("/dev/null");
  host.files.addFile("/bbs/KELPOD3.CFG", setup.configuration);
  host.files.addFile("/bbs/AREAS.BBS", setup.listing);
  for (std::size_t i = 0; i < std::size(kAreaNames); ++i) {
    const std::string directory = std::string("/bbs/d/") + kAreaNames[i];
    const std::string list = directory + "/FILES.BBS";
    const int kind = setup.areaKinds[i];
    if (kind == 0) continue;  // no directory
    host.files.addDirectory(directory);
    if (kind <= 5) host.files.addFile(list, std::string(static_cast<std::size_t>(kind - 1), 'x'));
    if (kind == 6) host.files.addFile(directory + "/files.bbs", "lower-case name\r\n");
    if (kind == 7) host.files.addDirectory(list);
    if (kind == 8) host.files.addFile(list, std::string(600, 'x'));
    if (kind == 9) {
      host.files.addFile(list, "locked\r\n");
      host.files.setLockedByOther(list);
    }
    if (kind == 10) host.files.addSymlink(list, list);
    // 11: a directory without a file list
  }
}

void injectFault(FakeHost& host, const Setup& setup) {
  const FakeFault fault{setup.faultStatus, setup.faultAfter};
  switch (setup.faultKind) {
    case FaultKind::None:
      break;
    case FaultKind::DiskSpace:
      host.faultyFiles.faults.diskSpace = static_cast<std::size_t>(setup.faultAfter);
      break;
    case FaultKind::Write:
      host.faultyFiles.faults.write = fault;
      break;
    case FaultKind::Truncate:
      host.faultyFiles.faults.truncate = fault;
      break;
    case FaultKind::Close:
      host.faultyFiles.faults.close = fault;
      break;
    case FaultKind::Open:
      host.faultyFiles.faults.open = fault;
      break;
    case FaultKind::Create:
      host.faultyFiles.faults.create = fault;
      break;
    case FaultKind::Read:
      host.faultyFiles.faults.read = fault;
      break;
  }
}

using Files = std::map<std::string, std::string>;

void collectFiles(FakeHost& host, const std::string& directory, Files& files) {
  const HostResult<std::vector<std::string>> names =
      host.files.listDirectory(kWholePath, directory);
  if (!names.ok()) return;
  for (const std::string& name : names.value) {
    const std::string path = (directory == "/" ? "" : directory) + "/" + name;
    if (std::optional<std::string> bytes = host.files.contents(path)) {
      files[path] = *bytes;
    } else {
      collectFiles(host, path, files);
    }
  }
}

struct RunResult {
  int status = 0;
  std::string output;
  Files files;
  friend bool operator==(const RunResult&, const RunResult&) = default;
};

// The end of a run as the rules give it, from its status: the normal end
// shows the count (with status 4 only when a limit of the host kept a file
// list from being opened, which an injected fault of such a status alone can
// do here, and the notes say so); a numbered error shows its report; an
// internal failure its message. A drawn screen is not read back.
void checkEnd(const Setup& setup, bool withFault, const RunResult& result,
              const std::string& notes) {
  const int status = result.status;
  const bool shortfallNoted =
      notes.find("logged because the host could not open") != std::string::npos;
  const bool numbered = status > 0 && status < kInternalFailureStatus &&
                        messageText(status) != messageText(kInternalFailureStatus);
  require(status == 0 || status == kShortOfTheHostStatus || numbered ||
              status == kInternalFailureStatus,
          "the status is 0, 4, a numbered error or 255");
  const bool normalEnd = status == 0 || (status == kShortOfTheHostStatus && shortfallNoted);
  if (normalEnd) {
    require((status == kShortOfTheHostStatus) == shortfallNoted,
            "status 4 follows a normal end exactly when a limit of the host struck a file list");
    require(status == 0 || (withFault && isHostLimit(setup.faultStatus)),
            "only a limit of the host keeps a file list from being opened");
  }
  if (setup.outputTerminal) return;
  const std::string& output = result.output;
  if (normalEnd) {
    require(output.ends_with(" File areas.\r\n"), "a normal end shows the count");
  } else if (status == kInternalFailureStatus) {
    require(output.find("\r\nKELPOD3 cannot go on: ") != std::string::npos,
            "an internal failure shows its message");
  } else {
    const std::string report =
        "\r\n" + std::string(messageText(status)) + " in line 0 of module KELPOD3  at address ";
    require(output.find(report) != std::string::npos, "a failed run shows its report");
  }
}

// One whole run, checked for what every run must keep.
RunResult runOnce(const Setup& setup, bool withFault) {
  FakeHost host;
  plantTree(host, setup);
  host.terminal.setTerminal(StdStream::Output, setup.outputTerminal);
  if (withFault) injectFault(host, setup);
  RunResult result;
  {
    Runtime runtime(host);
    const std::size_t storeBefore = runtime.textStore.used();
    {
      Driver driver(runtime);
      // The fault-injecting file system runs the hook before every call.
      host.faultyFiles.beforeEachCall([&] {
        const int number = runtime.trap.errorNumber();
        if (setup.transient && runtime.trap.handling() && number != 53 && number != 76) {
          host.faultyFiles.faults = FaultInjectingFileSystem::Faults{};
        }
      });
      result.status = runToEnd(runtime, [&] { driver.run(); });
      host.faultyFiles.beforeEachCall({});
    }
    require(runtime.textStore.used() == storeBefore, "every text is given back");
  }
  require(host.files.openHandleCount() == 0, "every file is closed at the end");
  result.output = host.terminal.output();
  checkEnd(setup, withFault, result, host.terminal.errorOutput());
  collectFiles(host, "/", result.files);
  return result;
}

}  // namespace
}  // namespace kelpod3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpod3;
  FuzzedDataProvider input(data, size);
  const Setup setup = readSetup(input);
  const RunResult plain = runOnce(setup, false);
  if (setup.faultKind == FaultKind::None) {
    require(runOnce(setup, false) == plain, "a run does the same again");
    return 0;
  }
  const RunResult faulted = runOnce(setup, true);
  if (!writeSide(setup.faultKind)) return 0;
  Files before;
  {
    FakeHost host;
    plantTree(host, setup);
    collectFiles(host, "/", before);
  }
  for (const auto& [path, bytes] : faulted.files) {
    const auto old = before.find(path);
    const auto full = plain.files.find(path);
    const bool asBefore = old != before.end() ? bytes == old->second : bytes.empty();
    const bool prefix = full != plain.files.end() && full->second.starts_with(bytes);
    require(asBefore || prefix, "a write fault leaves a file as it was or a prefix of its bytes");
  }
  return 0;
}
