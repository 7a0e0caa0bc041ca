// gen_tree N SEED DIR [SHAPE]: writes a file base of N areas into DIR, the same
// tree for the same N, SEED and SHAPE. DIR becomes drive D: (KELPOD3_DRIVE_D=DIR):
// it gets the area listing FILEAREA.BBS, KELPOD3.CFG naming the listing, the area
// file and the request file, and the area directories FILES\VOLnnnn\XXXXnnnn\ with
// their FILES.BBS. About 90 % of the directories hold a usable file list;
// the rest miss it, hold one of fewer than 4 bytes, or are missing themselves.
// Beyond kMaxDirectories areas share directories, so the tree stays a few GB.
// The shape only sets the case of the host names, never a byte of the listing:
//   exact         every name as the listing writes it (the default);
//   lowerparents  FILES and VOLnnnn in lower case, as under /home or /srv;
//   lower         every name in lower case, as a copy from a FAT disk gives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/output_file.h"

namespace {

using kelpod3::bench::OutputFile;

constexpr std::uint64_t kMaxDirectories = 200000;
constexpr std::uint64_t kDirectoriesPerVolume = 1000;
constexpr const char* kListingName = "FILEAREA.BBS";
// The order matters: the floors take the three paths by position as listing, area file and request
// file. The names stay in upper case for every shape and reach lower-case files through the case
// rule.
constexpr const char* kConfig = "D:\\FILEAREA.BBS\r\nD:\\FILEAREA.NEW\r\nD:\\REQUEST.LST\r\n";
constexpr const char* kCrLf = "\r\n";
constexpr std::size_t kListingBlock = 1 << 20;

// Which host names are written in lower case.
struct Shape {
  bool lowerParents;  // FILES and VOLnnnn
  bool lowerRest;     // XXXXnnnn, FILES.BBS, FILEAREA.BBS and KELPOD3.CFG
};

[[noreturn]] void fail(const std::string& what) {
  // The text of errno is appended, so call this straight after the failed system call.
  std::fprintf(stderr, "gen_tree: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// The finaliser of splitmix64: spreads every input bit over the result.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// splitmix64: small, fast and the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() { return mix(state_ += 0x9E3779B97F4A7C15ULL); }
  // `bound` must not be 0, as it is the divisor.
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }
  bool percent(std::uint64_t chance) { return below(100) < chance; }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    // Entries are equally likely, so repeating one in a table raises its weight.
    return items[below(N)];
  }

 private:
  std::uint64_t state_;
};

// The values of one directory or area come from their own stream, so that the
// listing and the tree agree without being written in the same order.
Random streamFor(std::uint64_t seed, std::uint64_t salt, std::uint64_t index) {
  // The salt separates the uses: 1 directories, 2 divisions, 3 areas, 4 the text pool, 5 file
  // lists. A new use needs a number of its own, or it would draw the same values as an existing
  // one.
  return Random(mix(seed ^ mix(salt ^ mix(index))));
}

struct Topic {
  const char* directoryPrefix;  // four characters
  const char* tagWord;
  const char* description;
};

// A four-character prefix and four digits fill the eight characters of a DOS base name. Adding or
// reordering entries changes the tree that a given seed yields.
constexpr Topic kTopics[] = {
    {"UTIL", "UTIL", "Utilities"},
    {"ARCH", "ARC", "Archivers and packers"},
    {"GAME", "GAMES", "Games"},
    {"ADVN", "ADVENT", "Adventure and role playing games"},
    {"COMM", "COMM", "Communication programs and terminals"},
    {"MAIL", "MAILER", "Mailers and tossers"},
    {"BBSS", "BBS", "BBS software and doors"},
    {"DOOR", "DOORS", "Door games and online utilities"},
    {"PASC", "PASCAL", "Pascal sources and units"},
    {"CSRC", "C_SRC", "C and C++ sources"},
    {"ASMB", "ASM", "Assembler sources and tools"},
    {"SRCS", "SOURCES", "Program sources and examples"},
    {"GRAF", "GFX", "Graphics viewers and converters"},
    {"SND_", "SOUND", "Sound, music and MOD players"},
    {"TEXT", "TEXT", "Text files, magazines and FAQs"},
    {"EDIT", "EDITOR", "Editors and word processors"},
    {"VIRU", "ANTIVIR", "Virus scanners and cleaners"},
    {"DISK", "DISK", "Disk utilities and backup"},
    {"NETW", "NET", "Network drivers and tools"},
    {"FONT", "FONTS", "Fonts and printer drivers"},
    {"EDUC", "EDU", "Education and science"},
    {"BUSI", "BIZ", "Business, finance and databases"},
    {"HAMR", "HAMRADIO", "Amateur radio and electronics"},
    {"NODE", "NODELIST", "Nodelists and segments"},
};

constexpr const char* kPlatforms[] = {"DOS", "OS2", "WIN", "WIN95", "LINUX", "AMIGA", "ATARI"};
// Runs parallel to kPlatforms: one index picks the tag part from there and the wording of the
// description from here.
constexpr const char* kPlatformNames[] = {"DOS",   "OS/2",  "Windows 3.x", "Windows 95",
                                          "Linux", "Amiga", "Atari ST"};
// Three of the eight entries are empty, so that share of the descriptions gets no suffix.
constexpr const char* kSuffixes[] = {
    "", "", "", " (new uploads)", ", part 2", ", shareware", " - CD-ROM", ", freeware only"};
constexpr const char* kAccessLevels[] = {"10", "10", "20", "20", "50", "100", "255"};
// Each starts with a prefix that classifyItem in floor_run.cc ignores; the longer ones match too,
// since only the length of the prefix is compared.
constexpr const char* kExcludedTags[] = {"ALLFIX_BETA",      "ALLFIX_BETA_NEW", "ALLFIX_GAMMA",
                                         "ALLFIX_GAMMA_OS2", "FILE_UPD",        "FILE_UPDATES"};
// Near misses that must still count as areas: "ALLFIX_BET" is one letter short, and "allfix_beta"
// differs in case.
constexpr const char* kNearlyExcludedTags[] = {"ALLFIX_BET", "allfix_beta", "FILE_UP", "ALLFIX"};
constexpr const char* kDivisions[] = {"Programming and sources", "Games and entertainment",
                                      "Communications",          "Utilities",
                                      "Operating systems",       "Graphics and sound",
                                      "Texts and magazines",     "Networks and nodelists",
                                      "CD-ROM collections"};

void writeWholeFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail(path);
  // The content must go out in a single write; a partial one counts as failure. Empty content
  // passes, since 0 bytes are asked for and 0 written.
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) fail(path);
  if (::close(fd) != 0) fail(path);
}

void makeDirectory(const std::string& path) {
  // An existing directory is accepted, so a run can be repeated into the same DIR. Nothing is
  // removed, however: entries left by a run with another seed or shape stay beside the new ones.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) fail(path);
}

void makeDirectories(const std::string& path) {
  // The search starts at 1 so that the leading "/" of an absolute path is not taken for a
  // directory to create. "/a/b" makes "/a", then "/a/b".
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    makeDirectory(path.substr(0, slash));
  }
  makeDirectory(path);
}

std::string digits(std::uint64_t value, int width) {
  char text[24];
  // `width` is a minimum: 42 at width 4 gives "0042", while 12345 keeps its five digits. The
  // largest 64-bit value has 20 digits and fits the buffer.
  std::snprintf(text, sizeof text, "%0*llu", width, static_cast<unsigned long long>(value));
  return text;
}

std::string lowerCase(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

std::string hostName(std::string name, bool lower) {
  return lower ? lowerCase(std::move(name)) : name;
}

enum class DirectoryState { Good, NoFileList, ShortFileList, Missing };

struct Directory {
  const Topic* topic;
  DirectoryState state;
  std::string volume;  // VOLnnnn
  std::string name;    // XXXXnnnn
};

class Tree {
 public:
  Tree(std::uint64_t areas, std::uint64_t seed)
      : areas_(areas),
        seed_(seed),
        directories_(areas < kMaxDirectories ? areas : kMaxDirectories) {}

  std::uint64_t directoryCount() const { return directories_; }

  // Nothing is stored: the tree writer and the listing writer each work the entry out again from
  // seed and index and must get the same result. Changing the draws here therefore changes both
  // together.
  Directory directory(std::uint64_t index) const {
    Random random = streamFor(seed_, 1, index);
    const Topic* topic = &random.pick(kTopics);
    const std::uint64_t roll = random.below(100);
    // Of 100 rolls, 0 to 89 are good, 90 to 93 have no file list, 94 to 96 a short one, and 97 to
    // 99 no directory.
    const DirectoryState state = roll < 90   ? DirectoryState::Good
                                 : roll < 94 ? DirectoryState::NoFileList
                                 : roll < 97 ? DirectoryState::ShortFileList
                                             : DirectoryState::Missing;
    // Index 12345 gives VOL0012 and a name ending in 0345. The remainder is unique within a
    // volume, so names cannot clash even when two directories share a topic.
    return {topic, state, "VOL" + digits(index / kDirectoriesPerVolume, 4),
            topic->directoryPrefix + digits(index % kDirectoriesPerVolume, 4)};
  }

  void writeListing(const std::string& path) const {
    OutputFile out(path, kListingBlock);
    // Readers that split items at commas see several items in this heading. None contains
    // "FileDiv" or starts with "FileArea", so all are ignored.
    out << "; File area definitions" << kCrLf << "; " << digits(areas_, 1)
        << " areas, one block each: header, access, description, path, end" << kCrLf << kCrLf;
    Random divisions = streamFor(seed_, 2, 0);
    std::uint64_t nextDivision = 0;
    for (std::uint64_t area = 0; area < areas_; ++area) {
      if (area == nextDivision) {
        out << "FileDiv " << divisions.pick(kDivisions) << kCrLf << kCrLf;
        // The first division line stands before area 0, and each later one follows after 20 to 399
        // more areas.
        nextDivision += 20 + divisions.below(380);
      }
      writeArea(out, area);
    }
    // Byte 26 ends the data for the floors' reader.
    out << "\x1a";
  }

 private:
  void writeArea(OutputFile& out, std::uint64_t area) const {
    // With a stream per area, a block may use more or fewer draws without shifting the values of
    // the areas after it.
    Random random = streamFor(seed_, 3, area);
    // Area 200005 shares directory 5 with area 5, and so its topic and path. The divisor is 0 only
    // when there are no areas, and then this is not reached.
    const Directory dir = directory(area % directories_);
    const std::uint64_t platform = random.below(std::size(kPlatforms));
    // Item reads skip these spaces before the header, but line reads keep them in the four lines
    // that follow.
    const std::string indent = random.percent(5) ? "  " : "";
    out << indent << "FileArea " << tag(random, *dir.topic, platform, area) << kCrLf;
    out << indent << "Access          " << random.pick(kAccessLevels) << kCrLf;
    // The padding puts the value at column 17 of an unindented line, which is where the floors
    // start the description they print.
    out << indent << "Desc            " << dir.topic->description;
    if (random.percent(60)) out << " for " << kPlatformNames[platform];
    out << random.pick(kSuffixes) << kCrLf;
    // The closing backslash is needed, because the floors append "FILES.BBS" directly to this
    // path. It must also remain the third line after the header, where they look for it.
    out << indent << "DownloadPath    D:\\FILES\\" << dir.volume << "\\" << dir.name << "\\"
        << kCrLf;
    // When a header is ignored, the rest of its block is read as items. This one contains
    // "FileArea" but does not begin with it, so it opens no area.
    out << indent << "EndFileArea" << kCrLf << kCrLf;
  }

  static std::string tag(Random& random, const Topic& topic, std::uint64_t platform,
                         std::uint64_t area) {
    // Per thousand: 15 excluded tags, 3 near misses, 482 of the form "UTIL_0042" and 500 of the
    // form "UTIL_OS2_0042". The number is the area index plus one, so index 41 gives 0042.
    const std::uint64_t roll = random.below(1000);
    if (roll < 15) return random.pick(kExcludedTags);
    if (roll < 18) return random.pick(kNearlyExcludedTags);
    if (roll < 500) return std::string(topic.tagWord) + "_" + digits(area + 1, 4);
    return std::string(topic.tagWord) + "_" + kPlatforms[platform] + "_" + digits(area + 1, 4);
  }

  std::uint64_t areas_;
  std::uint64_t seed_;
  std::uint64_t directories_;
};

// Lines of a realistic file list, cut into files of the wanted sizes.
std::string fileListPool(std::uint64_t seed) {
  constexpr const char* kWords[] = {"archiver",  "viewer", "utility",  "game",   "editor",
                                    "driver",    "source", "patch",    "update", "manual",
                                    "shareware", "demo",   "freeware", "tool",   "library"};
  Random random = streamFor(seed, 4, 0);
  std::string pool;
  // The pool must stay larger than the biggest file list, 8176 bytes, because writeDirectories
  // subtracts the list size from the pool size to choose an offset.
  while (pool.size() < 64 * 1024) {
    std::string name;
    for (std::uint64_t i = 0, n = 3 + random.below(6); i < n; ++i) {
      name += static_cast<char>('A' + random.below(26));
    }
    name += random.percent(70) ? ".ZIP" : ".LZH";
    // Three to eight letters and the extension make at most 12 characters, so this only pads.
    name.resize(14, ' ');
    // A size from 1000 to 900999, then month, day and year. Days stop at 28 so that the date
    // exists in every month.
    pool += name + digits(1000 + random.below(900000), 7) + "  " + digits(1 + random.below(12), 2) +
            "-" + digits(1 + random.below(28), 2) + "-9" + digits(random.below(10), 1) + "  ";
    for (std::uint64_t i = 0, n = 2 + random.below(6); i < n; ++i) {
      pool += random.pick(kWords);
      pool += ' ';
    }
    pool += kCrLf;
  }
  return pool;
}

void writeDirectories(const Tree& tree, const std::string& root, std::uint64_t seed, Shape shape) {
  // All are under 4 bytes, the length below which the floors report a file list as empty.
  constexpr const char* kShortLists[] = {"", "\r\n", "\x1a", " \r\n", "x"};
  const std::string pool = fileListPool(seed);
  const std::string files = root + '/' + hostName("FILES", shape.lowerParents);
  const std::string fileList = '/' + hostName("FILES.BBS", shape.lowerRest);
  makeDirectory(files);
  std::string volume;
  std::string volumePath;
  for (std::uint64_t index = 0; index < tree.directoryCount(); ++index) {
    const Directory dir = tree.directory(index);
    // Indexes of one volume are consecutive, so a changed name means a new volume and each is made
    // once. It is made even if its directories turn out to be missing.
    if (dir.volume != volume) {
      volume = dir.volume;
      volumePath = files + '/' + hostName(volume, shape.lowerParents);
      makeDirectory(volumePath);
    }
    // The listing still names this directory, which is what leads the floors to the "Path not
    // found" case.
    if (dir.state == DirectoryState::Missing) continue;
    const std::string path = volumePath + '/' + hostName(dir.name, shape.lowerRest);
    makeDirectory(path);
    Random random = streamFor(seed, 5, index);
    // A directory in the NoFileList state matches neither branch and is left without a file.
    if (dir.state == DirectoryState::ShortFileList) {
      writeWholeFile(path + fileList, random.pick(kShortLists));
    } else if (dir.state == DirectoryState::Good) {
      // Sizes from 200 bytes to 8 KB, most of them small.
      const std::uint64_t r = random.below(1000);
      // The cube favours small sizes: r = 500 gives 1200 bytes, r = 999 gives 8176. Multiplying
      // before dividing keeps the fraction, and the product stays far below the 64-bit limit.
      const std::size_t size = static_cast<std::size_t>(200 + r * r * r * 8000 / 1000000000);
      // A slice from any offset, so a list may begin and end in the middle of a line; the floors
      // look only at its length.
      writeWholeFile(path + fileList,
                     std::string_view(pool).substr(random.below(pool.size() - size), size));
    }
  }
}

Shape parseShape(std::string_view name) {
  if (name == "exact") return {false, false};
  if (name == "lowerparents") return {true, false};
  if (name == "lower") return {true, true};
  std::fprintf(stderr, "gen_tree: SHAPE is exact, lowerparents or lower, not %.*s\n",
               static_cast<int>(name.size()), name.data());
  // Status 2 marks wrong arguments, while failed system calls exit with 1.
  std::exit(2);
}

std::uint64_t parseCount(const char* text, const char* what) {
  char* end = nullptr;
  // strtoull leaves errno alone on success, so it is cleared first to make an out-of-range value
  // recognisable. The end pointer catches an empty argument and trailing text such as "12x".
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') {
    std::fprintf(stderr, "gen_tree: %s is not a number: %s\n", what, text);
    std::exit(2);
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: gen_tree N SEED DIR [exact|lowerparents|lower]\n");
    return 2;
  }
  const std::uint64_t areas = parseCount(argv[1], "N");
  const std::uint64_t seed = parseCount(argv[2], "SEED");
  const std::string root = argv[3];
  const Shape shape = parseShape(argc == 5 ? argv[4] : "exact");
  // All arguments have been parsed by now, so a wrong one leaves the disk untouched. The root must
  // exist before the writers below, which create only what lies under it.
  makeDirectories(root);
  const Tree tree(areas, seed);
  writeDirectories(tree, root, seed, shape);
  tree.writeListing(root + '/' + hostName(kListingName, shape.lowerRest));
  writeWholeFile(root + '/' + hostName("KELPOD3.CFG", shape.lowerRest), kConfig);
  return 0;
}
