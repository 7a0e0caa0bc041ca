// micro_bench: the hot paths of a conversion, each on its own, through the
// real host on a scratch directory (drive D: mapped onto it): reading items
// and lines, resolving names, finding host files with exact and with folded
// names, the number form, and printing an area block to a channel.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/channels.h"
#include "files/dos_name.h"
#include "files/drives.h"
#include "files/host_path.h"
#include "posix/posix_host.h"
#include "screen/console.h"
#include "screen/printer.h"
#include "text/number_form.h"
#include "text/text.h"

namespace kelpod3 {
namespace {

constexpr int kAreas = 4000;
constexpr int kDirectories = 200;

// The real terminal, except that no standard stream counts as a terminal, so
// that the console of the print benchmark draws nothing.
class QuietTerminal : public Terminal {
 public:
  explicit QuietTerminal(Terminal& real) : real_(real) {}
  bool isTerminal(StdStream) override { return false; }
  bool errorOnOutputTerminal() override { return false; }
  HostResult<std::size_t> writeOutput(const char* data, std::size_t size,
                                      StreamWait& wait) override {
    return real_.writeOutput(data, size, wait);
  }
  HostResult<std::size_t> writeErrorOutput(const char* data, std::size_t size,
                                           StreamWait& wait) override {
    return real_.writeErrorOutput(data, size, wait);
  }
  TerminalSize size() override { return real_.size(); }
  bool utf8Locale() override { return real_.utf8Locale(); }
  void enterKeyMode() override { real_.enterKeyMode(); }
  void restoreModes() override { real_.restoreModes(); }
  void leaveKeyMode() override { real_.leaveKeyMode(); }
  void resumeKeyMode() override { real_.resumeKeyMode(); }
  std::optional<unsigned char> readKey(int timeoutMs) override { return real_.readKey(timeoutMs); }
  bool inputEnded() override { return real_.inputEnded(); }
  void wakeKeyWait() override { real_.wakeKeyWait(); }
  void discardTypedKeys() override { real_.discardTypedKeys(); }

 private:
  Terminal& real_;
};

// The real host with the quiet terminal, and the waits of its streams.
struct QuietHost {
  PosixHost real;
  QuietTerminal terminal{real.terminal};
  Host host{real.files, terminal, real.signals, real.clock, real.environment};
  StreamWait wait;
};

std::string areaDirectory(int area) {
  char name[16];
  std::snprintf(name, sizeof name, "UTIL%04d", area % kDirectories);
  return name;
}

void writeFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ::close(fd);
}

std::string listing() {
  std::string text;
  for (int area = 0; area < kAreas; ++area) {
    const std::string number = std::to_string(area);
    text += "FileArea UTIL_DOS_" + number + "\r\nAccess          20\r\n" +
            "Desc            Utilities for DOS, archivers and packers\r\n" +
            "DownloadPath    D:\\FILES\\" + areaDirectory(area) + "\\\r\nEndFileArea\r\n\r\n";
  }
  return text;
}

// A scratch directory that is drive D: and the current directory, holding
// the listing, FILES/UTILnnnn/FILES.BBS and lower/utilnnnn/files.bbs.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/kelpod3-micro-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::exit(1);
    root_ = pattern;
    for (const char* files : {"FILES", "lower"}) ::mkdir((root_ + "/" + files).c_str(), 0755);
    for (int i = 0; i < kDirectories; ++i) {
      const std::string exact = root_ + "/FILES/" + areaDirectory(i);
      const std::string folded = root_ + "/lower/util" + areaDirectory(i).substr(4);
      ::mkdir(exact.c_str(), 0755);
      ::mkdir(folded.c_str(), 0755);
      writeFile(exact + "/FILES.BBS", std::string(1000, 'x'));
      writeFile(folded + "/files.bbs", std::string(1000, 'x'));
    }
    writeFile(root_ + "/LISTING.BBS", listing());
    ::setenv("KELPOD3_DRIVE_D", root_.c_str(), 1);
    if (::chdir(root_.c_str()) != 0) std::exit(1);
  }
  ~Scratch() { std::filesystem::remove_all(root_); }

 private:
  std::string root_;
};

Scratch& scratch() {
  static Scratch instance;
  return instance;
}

// Reads the listing on channel 1 over and over with `read`.
template <typename Read>
void readListing(benchmark::State& state, Read read) {
  scratch();
  QuietHost quiet;
  Channels channels(quiet.host, quiet.wait);
  std::int64_t bytes = 0;
  channels.openInput(1, "D:\\LISTING.BBS");
  for (auto _ : state) {
    if (channels.atEnd(1)) {
      channels.closeChannel(1);
      channels.openInput(1, "D:\\LISTING.BBS");
    }
    const Text text = read(channels);
    bytes += text.length() + 2;
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(bytes);
}

void BM_ReadItem(benchmark::State& state) {
  readListing(state, [](Channels& channels) { return channels.readItem(1); });
}
BENCHMARK(BM_ReadItem);

void BM_ReadLine(benchmark::State& state) {
  readListing(state, [](Channels& channels) { return channels.readLine(1); });
}
BENCHMARK(BM_ReadLine);

std::vector<std::string> fileListNames(const char* files) {
  std::vector<std::string> names;
  for (int i = 0; i < kDirectories; ++i) {
    names.push_back(std::string("D:\\") + files + "\\" + areaDirectory(i) + "\\files.bbs");
  }
  return names;
}

void BM_ResolveName(benchmark::State& state) {
  scratch();
  PosixHost host;
  const Drives drives = Drives::fromHost(host);
  const std::vector<std::string> names = fileListNames("FILES");
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(resolveName(names[next], drives));
    next = (next + 1) % names.size();
  }
}
BENCHMARK(BM_ResolveName);

// Finds and opens the file lists on the host: stored under their exact upper-case
// names (FILES), or in lower case (LOWER) so that the lookup must search the
// directories.
void lookUpFileLists(benchmark::State& state, const char* files) {
  scratch();
  PosixHost host;
  const Drives drives = Drives::fromHost(host);
  HostPathMap paths(host, drives);
  std::vector<std::string> fullNames;
  for (const std::string& name : fileListNames(files)) {
    fullNames.push_back(resolveName(name, drives).fullName);
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const HostResult<OpenedFile> found = paths.openForReading(fullNames[next]);
    if (!found.ok()) state.SkipWithError("file list not found");
    host.files.closeFile(found.value.handle);
    next = (next + 1) % fullNames.size();
  }
}

void BM_HostLookupExact(benchmark::State& state) {
  lookUpFileLists(state, "FILES");
}
BENCHMARK(BM_HostLookupExact);

void BM_HostLookupFolded(benchmark::State& state) {
  lookUpFileLists(state, "LOWER");
}
BENCHMARK(BM_HostLookupFolded);

void BM_NumberFormInteger(benchmark::State& state) {
  std::int16_t value = 53;
  for (auto _ : state) {
    benchmark::DoNotOptimize(numberForm(value));
    value = static_cast<std::int16_t>(value == 32767 ? 53 : value + 1);
  }
}
BENCHMARK(BM_NumberFormInteger);

void BM_NumberFormSingle(benchmark::State& state) {
  const float values[] = {88534.0f, 12.5f, 0.00000015f, 12345678.0f, -0.05f, 1000000.0f};
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(numberForm(values[next]));
    next = (next + 1) % std::size(values);
  }
}
BENCHMARK(BM_NumberFormSingle);

// One area block as the area file gets it, printed to channel 2; the file is
// opened afresh now and then so that it stays small.
void BM_PrintAreaBlock(benchmark::State& state) {
  scratch();
  QuietHost quiet;
  Console console(quiet.host, quiet.wait);
  Channels channels(quiet.host, quiet.wait);
  Printer printer(console, channels);
  const PrintTarget areaFile = PrintTarget::channel(2);
  const Text header = "FileArea UTIL_DOS_1234";
  const Text lines[] = {"Access          20",
                        "Desc            Utilities for DOS, archivers and packers",
                        "DownloadPath    D:\\FILES\\UTIL0042\\", "EndFileArea"};
  std::int64_t blocks = 0;
  for (auto _ : state) {
    if (blocks % 10000 == 0) {
      channels.closeChannel(2);
      channels.openOutput(2, "D:\\AREAS.OUT");
    }
    printer.tabTo(areaFile, 5);
    printer.printLine(areaFile, header);
    for (int i = 0; i < 3; ++i) {
      printer.tabTo(areaFile, 9);
      printer.printLine(areaFile, lines[i]);
    }
    printer.tabTo(areaFile, 5);
    printer.printLine(areaFile, lines[3]);
    printer.printLine(areaFile, Text());
    ++blocks;
  }
  channels.closeAll();
  state.SetBytesProcessed(blocks * (6 * 2 + 4 + header.length() + 3 * 8 + lines[0].length() +
                                    lines[1].length() + lines[2].length() + 4 + lines[3].length()));
}
BENCHMARK(BM_PrintAreaBlock);

}  // namespace
}  // namespace kelpod3

BENCHMARK_MAIN();
