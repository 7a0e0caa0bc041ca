#include "bench/floor_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/case_lookup.h"
#include "bench/floor_console.h"
#include "bench/output_file.h"

namespace kelpod3::bench {
namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr int kEndOfFileByte = 26;
constexpr int kNoByte = -1;
constexpr std::string_view kCrLf = "\r\n";

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "floor: %s\n", what.c_str());
  std::exit(1);
}

[[noreturn]] void failSystem(const std::string& what) {
  fail(what + ": " + std::strerror(errno));
}

// The bytes that end a run of plain bytes in each kind of read; byte 0 (which
// reads drop) and byte 26 (which ends the data) end every run.
using StopSet = std::array<bool, 256>;

constexpr StopSet stopSet(std::string_view bytes) {
  StopSet set{};
  for (const char c : bytes) set[static_cast<unsigned char>(c)] = true;
  set[0] = true;
  set[kEndOfFileByte] = true;
  return set;
}

constexpr StopSet kLineStops = stopSet("\r\n");
constexpr StopSet kBareItemStops = stopSet("\r\n,");
constexpr StopSet kQuotedItemStops = stopSet("\"");

// An input file read block by block, with the item and line rules of the
// program: byte 26 ends the data, a delivered byte can be put back once.
class InputFile {
 public:
  InputFile(const std::string& path, std::size_t block)
      : path_(path), fd_(::open(path.c_str(), O_RDONLY)), buffer_(block) {
    if (fd_ < 0) failSystem(path);
  }
  ~InputFile() { ::close(fd_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool atEnd() {
    if (nextByte() == kNoByte) return true;
    putBack();
    return false;
  }

  // The next item into `item`; false when only spaces are left.
  bool readItem(std::string& item) {
    item.clear();
    int byte = nextByte();
    while (byte == ' ') byte = nextByte();
    if (byte == kNoByte) return false;
    if (byte == '"') {
      readQuotedItem(item);
    } else {
      putBack();
      readBareItem(item);
    }
    return true;
  }

  void readLine(std::string& line) {
    line.clear();
    if (atEnd()) fail(path_ + ": ends inside an area");
    for (;;) {
      appendRun(line, kLineStops);
      const int byte = nextByte();
      if (byte == kNoByte) return;
      if (byte == kCr) {
        consumeLineFeed();
        return;
      }
      if (byte == kLf) appendLineFeeds(line);
    }
  }

 private:
  bool refill() {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0) failSystem(path_);
    fill_ = static_cast<std::size_t>(got);
    position_ = 0;
    moreData_ = got > 0;
    return moreData_;
  }

  int nextByte() {
    if (!moreData_ || (position_ == fill_ && !refill())) return kNoByte;
    const int byte = static_cast<unsigned char>(buffer_[position_++]);
    if (byte == kEndOfFileByte) {
      moreData_ = false;
      return kNoByte;
    }
    return byte;
  }

  void putBack() { --position_; }

  // Appends the bytes up to the next one of `stops` or the end of the data,
  // leaving that byte unread.
  void appendRun(std::string& out, const StopSet& stops) {
    while (moreData_ && (position_ < fill_ || refill())) {
      std::size_t end = position_;
      while (end < fill_ && !stops[static_cast<unsigned char>(buffer_[end])]) ++end;
      out.append(buffer_.data() + position_, end - position_);
      position_ = end;
      if (end < fill_) return;
    }
  }

  void consumeLineFeed() {
    const int byte = nextByte();
    if (byte != kLf && byte != kNoByte) putBack();
  }

  // After an LF of a line: the LFs directly after it and one CR after those
  // belong to the line as well.
  void appendLineFeeds(std::string& line) {
    line += kLf;
    int byte = nextByte();
    for (; byte == kLf; byte = nextByte()) line += kLf;
    if (byte == kCr) {
      line += kCr;
    } else if (byte != kNoByte) {
      putBack();
    }
  }

  void readQuotedItem(std::string& item) {
    for (;;) {
      appendRun(item, kQuotedItemStops);
      const int byte = nextByte();
      if (byte == '"' || byte == kNoByte) break;
    }
    int byte = nextByte();
    while (byte == ' ') byte = nextByte();
    if (byte == kCr) {
      consumeLineFeed();
    } else if (byte != ',' && byte != kNoByte) {
      putBack();
    }
  }

  void readBareItem(std::string& item) {
    for (;;) {
      appendRun(item, kBareItemStops);
      const int byte = nextByte();
      if (byte == kNoByte || byte == ',') break;
      if (byte == kCr) {
        consumeLineFeed();
        break;
      }
      if (byte == kLf) dropLineFeeds();
    }
    trim(item);
  }

  // Inside a bare item an LF, the LFs directly after it and one CR after
  // those are dropped.
  void dropLineFeeds() {
    int byte = nextByte();
    while (byte == kLf) byte = nextByte();
    if (byte != kCr && byte != kNoByte) putBack();
  }

  // Leading spaces and tabs and trailing spaces go; a value that then begins
  // with a double quote is what follows it up to the next one.
  static void trim(std::string& value) {
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string::npos) {
      value.clear();
      return;
    }
    value.erase(value.find_last_not_of(' ') + 1);
    value.erase(0, first);
    if (value.front() == '"') {
      const std::size_t close = value.find('"', 1);
      value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
  }

  std::string path_;
  int fd_;
  std::vector<char> buffer_;
  std::size_t fill_ = 0;
  std::size_t position_ = 0;
  bool moreData_ = true;
};

// The number form of a whole count of at most 16 digits: sign place, at most
// seven significant digits (rounded on the eighth), one trailing space.
std::string numberForm(std::uint64_t value) {
  std::string digits = std::to_string(value);
  if (digits.size() <= 7) return " " + digits + " ";
  int exponent = static_cast<int>(digits.size()) - 1;
  const bool roundUp = digits[7] >= '5';
  digits.resize(7);
  if (roundUp) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    } else {
      ++digits[i - 1];
    }
  }
  digits.erase(digits.find_last_not_of('0') + 1);
  // Appended front to back: " " + a temporary string sets off a false
  // -Wrestrict in GCC 12.
  std::string form(1, ' ');
  form += digits[0];
  if (digits.size() > 1) form.append(".").append(digits, 1);
  char power[8];
  std::snprintf(power, sizeof power, "E+%02d ", exponent);
  return form + power;
}

enum class ItemKind { Ignored, DivisionLine, AreaHeader };

ItemKind classifyItem(std::string_view item) {
  if (item.empty()) return ItemKind::Ignored;
  if (item.find("FileDiv") != std::string_view::npos) return ItemKind::DivisionLine;
  if (item.substr(0, 8) != "FileArea") return ItemKind::Ignored;
  const std::string_view tag = item.size() > 9 ? item.substr(9) : std::string_view();
  for (const std::string_view excluded : {"ALLFIX_BETA", "ALLFIX_GAMMA", "FILE_UPD"}) {
    if (tag.substr(0, excluded.size()) == excluded) return ItemKind::Ignored;
  }
  return ItemKind::AreaHeader;
}

// The area path: from the character before the first ":\" whose colon stands
// at position 9 or later to the end of the line.
std::string_view areaPathOf(std::string_view line) {
  const std::size_t colon = line.find(":\\", 8);
  if (colon == std::string_view::npos) fail("no area path in: " + std::string(line));
  return line.substr(colon - 1);
}

enum class FileListState { Usable, Short, NotFound, NoDirectory };

std::optional<FileListState> missingState(const std::string& path) {
  if (errno == ENOTDIR) return FileListState::NoDirectory;
  if (errno != ENOENT) failSystem(path);
  return std::nullopt;
}

// A lock that another process holds against reading is seen only by asking.
void testForLock(int fd, const std::string& path) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) failSystem(path);
  if (lock.l_type != F_UNLCK) fail(path + ": locked by another process");
}

// What the probe of one host path shows; nullopt when no file has that name.
std::optional<FileListState> probeFileList(const std::string& path, FileListProbe probe) {
  struct stat info;
  if (probe == FileListProbe::Stat) {
    if (::stat(path.c_str(), &info) != 0) return missingState(path);
  } else {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return missingState(path);
    if (::fstat(fd, &info) != 0) failSystem(path);
    testForLock(fd, path);
    ::close(fd);
  }
  if (!S_ISREG(info.st_mode)) fail(path + ": not a regular file");
  return info.st_size < 4 ? FileListState::Short : FileListState::Usable;
}

class Conversion {
 public:
  Conversion(const FloorPolicy& policy, CaseLookup& names, FloorConsole& console,
             const std::vector<std::string>& paths)
      : policy_(policy),
        names_(names),
        console_(console),
        listing_(names.file(paths[0]), policy.readBlock),
        areaFile_(names.file(paths[1]), policy.writeBlock),
        requestFile_(names.file(paths[2]), policy.writeBlock),
        log_(names.file("KELPOD3.LOG"), policy.writeBlock) {}

  float run() {
    while (!listing_.atEnd() && listing_.readItem(header_)) handleItem();
    return areaCount_;
  }

 private:
  void handleItem() {
    switch (classifyItem(header_)) {
      case ItemKind::Ignored:
        return;
      case ItemKind::DivisionLine:
        areaFile_ << header_ << kCrLf << " " << kCrLf;
        return;
      case ItemKind::AreaHeader:
        handleArea();
        return;
    }
  }

  void handleArea() {
    for (std::string& line : lines_) listing_.readLine(line);
    const std::string_view areaPath = areaPathOf(lines_[2]);
    switch (fileListState(std::string(areaPath) + "FILES.BBS")) {
      case FileListState::NotFound:
        log_ << "- Error  53  File not found " << areaPath << "FILES.BBS" << kCrLf;
        return;
      case FileListState::NoDirectory:
        log_ << "* Error  76  Path not found " << areaPath << "FILES.BBS" << kCrLf;
        return;
      case FileListState::Short:
        log_ << "  " << areaPath << "FILES.BBS is empty." << kCrLf;
        return;
      case FileListState::Usable:
        writeArea(areaPath);
        return;
    }
  }

  // The file list is asked for afresh: its exact name first, its directory
  // listed when that is missing (or at once, by the policy, when the last one
  // had another name).
  FileListState fileListState(const std::string& dosName) {
    const CaseLookup::Place place = names_.locate(dosName);
    if (!place.hostDirectory) return FileListState::NoDirectory;
    const std::string& directory = *place.hostDirectory;
    if (!listFirst_) {
      const auto state = probeFileList(directory + "/" + place.component, policy_.probe);
      if (state) return *state;
    }
    const std::optional<NameIndex> listing = NameIndex::list(directory);
    if (!listing) return FileListState::NoDirectory;
    const std::string* name = listing->find(place.component);
    if (name == nullptr) return FileListState::NotFound;
    listFirst_ = policy_.listFirstAfterOtherName && *name != place.component;
    return probeFileList(directory + "/" + *name, policy_.probe).value_or(FileListState::NotFound);
  }

  void writeArea(std::string_view areaPath) {
    if (lines_[1].empty()) fail("empty second record line in area " + header_);
    areaFile_ << "    " << header_ << kCrLf << "        " << lines_[0] << kCrLf << "        "
              << lines_[1] << kCrLf << "        " << lines_[2] << kCrLf << "    " << lines_[3]
              << kCrLf << kCrLf;
    requestFile_ << "Request path " << areaPath.substr(0, lines_[1].size() - 1) << kCrLf;
    console_.printText(midPart(header_, 10));
    console_.tabTo(15);
    console_.printText(midPart(lines_[1], 17));
    console_.tabTo(78);
    console_.printText(" ");
    areaCount_ += 1.0f;
  }

  // The text of `text` from its `first` character (1-based) on.
  static std::string_view midPart(std::string_view text, std::size_t first) {
    return text.size() < first ? std::string_view() : text.substr(first - 1);
  }

  const FloorPolicy& policy_;
  CaseLookup& names_;
  FloorConsole& console_;
  InputFile listing_;
  OutputFile areaFile_;
  OutputFile requestFile_;
  OutputFile log_;
  float areaCount_ = 0;
  bool listFirst_ = false;
  std::string header_;
  std::string lines_[4];
};

// The title box as the program draws it, three lines of 80 characters.
void drawTitle(FloorConsole& console) {
  const std::string bar(78, '\xcd');
  console.printText("\xc9");
  console.printText(bar);
  console.printLine("\xbb");
  std::string title = "        KELPOD v2.00 Area file converter for file-area listings";
  title.resize(78, ' ');
  console.printLine("\xba" + title + "\xba");
  console.printText("\xc8");
  console.printText(bar);
  console.printLine("\xbc");
}

std::vector<std::string> configuredPaths(CaseLookup& names, std::size_t block) {
  InputFile config(names.file("KELPOD3.CFG"), block);
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    std::string path;
    if (!config.readItem(path) || path.empty()) fail("KELPOD3.CFG needs three paths");
    paths.push_back(path);
  }
  return paths;
}

}  // namespace

int runFloor(const FloorPolicy& policy) {
  FloorConsole console(policy.consoleBlock);
  drawTitle(console);
  CaseLookup names;
  float count = 0;
  {
    Conversion conversion(policy, names, console, configuredPaths(names, policy.readBlock));
    count = conversion.run();
  }
  console.printText(numberForm(static_cast<std::uint64_t>(count)));
  console.printLine("File areas.");
  return 0;
}

}  // namespace kelpod3::bench
