// required_floor: the conversion doing only the work the program must do, in
// as few instructions as that work allows. Fixed buffers, no allocation and no
// string per item; names are upper-cased and matched in place.
//
// Its calls are the ones the rules demand: reads and writes of 512-byte
// blocks (standard output in 8 KiB blocks, as the program writes it); every
// directory above an area directory opened, listed once (getdents64 until it
// returns nothing) and kept as a handle for the run; every file list asked for
// afresh: opened by its exact name from the handle of the directory above its
// own, measured (fstat), tested for another process's lock (F_OFD_GETLK) and
// closed; when that name is missing, the area directory is listed (open,
// getdents64 until it returns nothing, close) and the name the case rule picks
// from it is opened.
//
// It reads KELPOD3.CFG in the current directory, maps drive D: onto
// KELPOD3_DRIVE_D, and writes the area file, the request file, KELPOD3.LOG and
// standard output byte for byte as kelpod3 does for a well-formed file base.
// Input it does not expect ends it with exit status 1.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBlock = 512;
constexpr std::size_t kConsoleBlock = 8192;
constexpr std::size_t kLineMax = 4096;
constexpr std::size_t kListingBuffer = 64 * 1024;
constexpr std::size_t kArenaBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxKeptDirectories = 4096;
constexpr std::size_t kDosBaseLength = 8;
constexpr int kWidth = 80;
constexpr char kEndOfFileByte = 26;

[[noreturn]] void fail(const char* what, const char* detail) {
  std::fprintf(stderr, "required_floor: %s%s%s\n", what, detail[0] ? ": " : "", detail);
  std::exit(1);
}

[[noreturn]] void failSystem(const char* what) {
  fail(what, std::strerror(errno));
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// ---- Bump arena for the kept listings: one block for the run. -------------

alignas(16) char g_arena[kArenaBytes];
std::size_t g_arenaUsed = 0;

void* arenaTake(std::size_t bytes) {
  bytes = (bytes + 15) & ~std::size_t{15};
  if (g_arenaUsed + bytes > kArenaBytes) fail("the kept listings outgrow the arena", "");
  void* at = g_arena + g_arenaUsed;
  g_arenaUsed += bytes;
  return at;
}

// ---- Output in fixed blocks: a block goes out when a byte arrives for a full
// buffer, the rest at the close. ---------------------------------------------

struct Output {
  int fd;
  std::size_t block;
  std::size_t fill;
  char* buffer;
  const char* name;
};

void flush(Output& out) {
  if (out.fill == 0) return;
  if (::write(out.fd, out.buffer, out.fill) != static_cast<ssize_t>(out.fill)) {
    failSystem(out.name);
  }
  out.fill = 0;
}

void put(Output& out, const char* bytes, std::size_t length) {
  while (length > 0) {
    if (out.fill == out.block) flush(out);
    std::size_t piece = out.block - out.fill;
    if (piece > length) piece = length;
    std::memcpy(out.buffer + out.fill, bytes, piece);
    out.fill += piece;
    bytes += piece;
    length -= piece;
  }
}

template <std::size_t N>
void put(Output& out, const char (&text)[N]) {
  put(out, text, N - 1);
}

void closeOutput(Output& out) {
  flush(out);
  if (::close(out.fd) != 0) failSystem(out.name);
}

// ---- Input in 512-byte blocks with the program's item and line rules: byte
// 26 ends the data, byte 0 is dropped, a delivered byte can be put back. ----

struct Input {
  int fd;
  std::size_t fill;
  std::size_t position;
  bool moreData;
  char buffer[kBlock];
};

constexpr int kNoByte = -1;

bool refill(Input& in) {
  const ssize_t got = ::read(in.fd, in.buffer, kBlock);
  if (got < 0) failSystem("read");
  in.fill = static_cast<std::size_t>(got);
  in.position = 0;
  in.moreData = got > 0;
  return in.moreData;
}

int nextByte(Input& in) {
  if (!in.moreData || (in.position == in.fill && !refill(in))) return kNoByte;
  const char byte = in.buffer[in.position++];
  if (byte == kEndOfFileByte) {
    in.moreData = false;
    return kNoByte;
  }
  return static_cast<unsigned char>(byte);
}

void putBack(Input& in) {
  --in.position;
}

// A text being collected, of at most kLineMax bytes.
struct Text {
  std::size_t length;
  char bytes[kLineMax];
};

void append(Text& text, const char* bytes, std::size_t length) {
  if (text.length + length > kLineMax) fail("a line or item is too long", "");
  std::memcpy(text.bytes + text.length, bytes, length);
  text.length += length;
}

void append(Text& text, char byte) {
  append(text, &byte, 1);
}

enum Stops : unsigned char { kLineStop = 1, kBareStop = 2, kQuotedStop = 4 };

struct StopTable {
  unsigned char of[256];
  constexpr StopTable() : of() {
    of[std::size_t{'\r'}] = of[std::size_t{'\n'}] = kLineStop | kBareStop;
    of[std::size_t{','}] = kBareStop;
    of[std::size_t{'"'}] = kQuotedStop;
    of[0] = of[static_cast<unsigned char>(kEndOfFileByte)] = kLineStop | kBareStop | kQuotedStop;
  }
};
constexpr StopTable kStops;

// Appends the bytes up to the next stop byte or the end of the data.
void appendRun(Input& in, Text& text, unsigned char stop) {
  while (in.moreData && (in.position < in.fill || refill(in))) {
    std::size_t end = in.position;
    while (end < in.fill && !(kStops.of[static_cast<unsigned char>(in.buffer[end])] & stop)) ++end;
    append(text, in.buffer + in.position, end - in.position);
    in.position = end;
    if (end < in.fill) return;
  }
}

bool atEnd(Input& in) {
  if (nextByte(in) == kNoByte) return true;
  putBack(in);
  return false;
}

void consumeLineFeed(Input& in) {
  const int byte = nextByte(in);
  if (byte != '\n' && byte != kNoByte) putBack(in);
}

// After an LF of a line: the LFs directly after it and one CR after those
// belong to the line as well.
void appendLineFeeds(Input& in, Text& line) {
  append(line, '\n');
  int byte = nextByte(in);
  for (; byte == '\n'; byte = nextByte(in)) append(line, '\n');
  if (byte == '\r') {
    append(line, '\r');
  } else if (byte != kNoByte) {
    putBack(in);
  }
}

void readLine(Input& in, Text& line) {
  line.length = 0;
  if (atEnd(in)) fail("the listing ends inside an area", "");
  for (;;) {
    appendRun(in, line, kLineStop);
    const int byte = nextByte(in);
    if (byte == kNoByte) return;
    if (byte == '\r') {
      consumeLineFeed(in);
      return;
    }
    if (byte == '\n') appendLineFeeds(in, line);
  }
}

void readQuotedItem(Input& in, Text& item) {
  for (;;) {
    appendRun(in, item, kQuotedStop);
    const int byte = nextByte(in);
    if (byte == '"' || byte == kNoByte) break;
  }
  int byte = nextByte(in);
  while (byte == ' ') byte = nextByte(in);
  if (byte == '\r') {
    consumeLineFeed(in);
  } else if (byte != ',' && byte != kNoByte) {
    putBack(in);
  }
}

// Leading spaces and tabs and trailing spaces go; a value that then begins
// with a double quote is what follows it up to the next one.
void trim(Text& value) {
  std::size_t first = 0;
  while (first < value.length && (value.bytes[first] == ' ' || value.bytes[first] == '\t')) {
    ++first;
  }
  std::size_t end = value.length;
  while (end > first && value.bytes[end - 1] == ' ') --end;
  if (end > first && value.bytes[first] == '"') {
    ++first;
    const void* close = std::memchr(value.bytes + first, '"', end - first);
    if (close != nullptr)
      end = static_cast<std::size_t>(static_cast<const char*>(close) - value.bytes);
  }
  std::memmove(value.bytes, value.bytes + first, end - first);
  value.length = end - first;
}

// Inside a bare item an LF, the LFs directly after it and one CR after those
// are dropped.
void dropLineFeeds(Input& in) {
  int byte = nextByte(in);
  while (byte == '\n') byte = nextByte(in);
  if (byte != '\r' && byte != kNoByte) putBack(in);
}

void readBareItem(Input& in, Text& item) {
  for (;;) {
    appendRun(in, item, kBareStop);
    const int byte = nextByte(in);
    if (byte == kNoByte || byte == ',') break;
    if (byte == '\r') {
      consumeLineFeed(in);
      break;
    }
    if (byte == '\n') dropLineFeeds(in);
  }
  trim(item);
}

// The next item; false when only spaces are left.
bool readItem(Input& in, Text& item) {
  item.length = 0;
  int byte = nextByte(in);
  while (byte == ' ') byte = nextByte(in);
  if (byte == kNoByte) return false;
  if (byte == '"') {
    readQuotedItem(in, item);
  } else {
    putBack(in);
    readBareItem(in, item);
  }
  return true;
}

// ---- The case rule on kept listings -------------------------------------
//
// A component (upper case) names the entry whose upper-case form is the
// component, else the one whose DOS form is, the first in byte order among
// equals. Each kept directory has an open-addressed table of its entries'
// keys (the upper-case form, and the DOS form where it differs).

struct Key {
  std::uint32_t hash;
  std::uint16_t keyLength;
  std::uint16_t nameLength;
  std::uint8_t rank;   // 0 upper-case form, 1 DOS form
  std::int32_t child;  // the kept directory of the entry, -1 before it is kept
  const char* key;
  const char* name;
};

struct KeptDirectory {
  int fd;
  std::uint32_t mask;
  Key* keys;  // nullptr: the directory is missing
};

KeptDirectory g_kept[kMaxKeptDirectories];
std::size_t g_keptCount = 0;
alignas(dirent64) char g_listing[kListingBuffer];

std::uint32_t hashOf(const char* bytes, std::size_t length) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < length; ++i)
    hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
  return hash | 1;  // 0 marks a free slot
}

// The DOS form of a name in upper case: a base of more than eight characters
// gets a "." after its eighth. Returns its length in `out`.
std::size_t dosFormOf(const char* upperName, std::size_t length, char* out) {
  const void* dot = std::memchr(upperName, '.', length);
  const std::size_t base =
      dot ? static_cast<std::size_t>(static_cast<const char*>(dot) - upperName) : length;
  if (base <= kDosBaseLength) return 0;
  std::memcpy(out, upperName, kDosBaseLength);
  out[kDosBaseLength] = '.';
  std::memcpy(out + kDosBaseLength + 1, upperName + kDosBaseLength, length - kDosBaseLength);
  return length + 1;
}

// Whether `name` of `rank` wins over what a slot holds for the same key.
bool wins(std::uint8_t rank, const char* name, std::size_t length, const Key& held) {
  if (rank != held.rank) return rank < held.rank;
  const std::size_t common = length < held.nameLength ? length : held.nameLength;
  const int order = std::memcmp(name, held.name, common);
  return order < 0 || (order == 0 && length < held.nameLength);
}

Key* slotFor(KeptDirectory& dir, const char* key, std::size_t length, std::uint32_t hash) {
  for (std::uint32_t at = hash & dir.mask;; at = (at + 1) & dir.mask) {
    Key& slot = dir.keys[at];
    if (slot.hash == 0) return &slot;
    if (slot.hash == hash && slot.keyLength == length && std::memcmp(slot.key, key, length) == 0) {
      return &slot;
    }
  }
}

void offer(KeptDirectory& dir, const char* key, std::size_t keyLength, std::uint8_t rank,
           const char* name, std::size_t nameLength) {
  const std::uint32_t hash = hashOf(key, keyLength);
  Key* slot = slotFor(dir, key, keyLength, hash);
  if (slot->hash != 0 && !wins(rank, name, nameLength, *slot)) return;
  if (slot->hash == 0) {
    char* stored = static_cast<char*>(arenaTake(keyLength));
    std::memcpy(stored, key, keyLength);
    slot->key = stored;
    slot->keyLength = static_cast<std::uint16_t>(keyLength);
    slot->hash = hash;
    slot->child = -1;
  }
  slot->rank = rank;
  slot->name = name;
  slot->nameLength = static_cast<std::uint16_t>(nameLength);
}

bool isDotName(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Reads the whole listing of `fd` into the arena as NUL-separated names;
// returns the count, and the names' start in `names`.
std::size_t listNames(int fd, char*& names, std::size_t& bytes) {
  names = g_arena + g_arenaUsed;
  std::size_t count = 0;
  bytes = 0;
  for (;;) {
    const ssize_t got = ::getdents64(fd, g_listing, sizeof g_listing);
    if (got < 0) failSystem("getdents64");
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(g_listing + at);
      at += entry->d_reclen;
      if (isDotName(entry->d_name)) continue;
      const std::size_t length = std::strlen(entry->d_name) + 1;
      if (g_arenaUsed + bytes + length > kArenaBytes) fail("a listing outgrows the arena", "");
      std::memcpy(names + bytes, entry->d_name, length);
      bytes += length;
      ++count;
    }
  }
  arenaTake(bytes);
  return count;
}

// Keeps the directory `name` of the kept directory `parent` (-1: `name` is a
// host path): opens it, lists it, indexes it. Its handle stays open.
std::int32_t keep(int parentFd, const char* name) {
  if (g_keptCount == kMaxKeptDirectories) fail("too many directories", "");
  KeptDirectory& dir = g_kept[g_keptCount];
  dir.fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  dir.keys = nullptr;
  if (dir.fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) failSystem(name);
    return static_cast<std::int32_t>(g_keptCount++);
  }
  char* names;
  std::size_t bytes;
  const std::size_t count = listNames(dir.fd, names, bytes);
  std::uint32_t slots = 16;
  while (slots < 2 * count) slots *= 2;
  dir.mask = slots - 1;
  dir.keys = static_cast<Key*>(arenaTake(slots * sizeof(Key)));
  std::memset(dir.keys, 0, slots * sizeof(Key));
  char key[NAME_MAX + 2];
  char dos[NAME_MAX + 3];
  for (const char* entry = names; entry < names + bytes;) {
    const std::size_t length = std::strlen(entry);
    for (std::size_t i = 0; i < length; ++i) key[i] = upper(entry[i]);
    const std::size_t dosLength = dosFormOf(key, length, dos);
    if (dosLength != 0) offer(dir, dos, dosLength, 1, entry, length);
    offer(dir, key, length, 0, entry, length);
    entry += length + 1;
  }
  return static_cast<std::int32_t>(g_keptCount++);
}

// The entry that the upper-case `component` names in a kept directory.
Key* find(std::int32_t directory, const char* component, std::size_t length) {
  KeptDirectory& dir = g_kept[directory];
  if (dir.keys == nullptr) return nullptr;
  Key* slot = slotFor(dir, component, length, hashOf(component, length));
  return slot->hash == 0 ? nullptr : slot;
}

// The kept directory of an entry of a kept directory, kept on first use;
// -1 when it is missing or no directory.
std::int32_t childOf(std::int32_t directory, Key& entry) {
  if (entry.child < 0) {
    char name[NAME_MAX + 1];
    std::memcpy(name, entry.name, entry.nameLength);
    name[entry.nameLength] = 0;
    entry.child = keep(g_kept[directory].fd, name);
  }
  return g_kept[entry.child].keys == nullptr ? -1 : entry.child;
}

std::int32_t g_driveRoot = -1;
std::int32_t g_current = -1;

// A DOS name cut into its start (a kept directory) and its components, each
// upper-cased in place in `scratch`.
struct Components {
  std::int32_t start;
  std::size_t count;
  const char* begin[64];
  std::size_t length[64];
  char scratch[kLineMax];
};

void split(const char* dosName, std::size_t length, Components& out) {
  out.start = g_current;
  if (length >= 2 && dosName[1] == ':') {
    if (upper(dosName[0]) != 'D') fail("only drive D: is mapped", "");
    out.start = g_driveRoot;
    dosName += 2;
    length -= 2;
  }
  if (length > kLineMax) fail("a name is too long", "");
  out.count = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= length; ++i) {
    if (i < length && dosName[i] != '\\') {
      out.scratch[i] = upper(dosName[i]);
      continue;
    }
    if (i > from) {
      if (out.count == 64) fail("a name has too many components", "");
      out.begin[out.count] = out.scratch + from;
      out.length[out.count++] = i - from;
    }
    from = i + 1;
  }
}

// The kept directory that the first `count` components lead to; -1 when one
// is missing.
std::int32_t walk(const Components& name, std::size_t count) {
  std::int32_t directory = name.start;
  for (std::size_t i = 0; i < count && directory >= 0; ++i) {
    Key* entry = find(directory, name.begin[i], name.length[i]);
    directory = entry == nullptr ? -1 : childOf(directory, *entry);
  }
  return directory;
}

// An input or output file whose directory holds no file list: found in the
// kept listing of its directory, else the component itself.
int openFile(const char* dosName, std::size_t length, int flags) {
  static Components name;
  split(dosName, length, name);
  if (name.count == 0) fail("an empty name", "");
  const std::int32_t directory = walk(name, name.count - 1);
  if (directory < 0) fail("a directory is missing for", dosName);
  char host[NAME_MAX + 1];
  const Key* entry = find(directory, name.begin[name.count - 1], name.length[name.count - 1]);
  const char* chosen = entry ? entry->name : name.begin[name.count - 1];
  const std::size_t chosenLength = entry ? entry->nameLength : name.length[name.count - 1];
  std::memcpy(host, chosen, chosenLength);
  host[chosenLength] = 0;
  const int fd = ::openat(g_kept[directory].fd, host, flags | O_CLOEXEC, 0644);
  if (fd < 0) failSystem(host);
  return fd;
}

// ---- The file list of an area ------------------------------------------

enum class FileListState { Usable, Short, NotFound, NoDirectory };

// Opens `name` from `dirFd`, measures it, tests it for a lock, closes it;
// false when no file has that name.
bool probe(int dirFd, const char* name, FileListState& state) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR) {
      state = FileListState::NoDirectory;
      return true;
    }
    if (errno != ENOENT) failSystem(name);
    return false;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) failSystem(name);
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) failSystem(name);
  if (lock.l_type != F_UNLCK) fail("a file list is locked by another process", name);
  ::close(fd);
  if (!S_ISREG(info.st_mode)) fail("a file list is no regular file", name);
  state = info.st_size < 4 ? FileListState::Short : FileListState::Usable;
  return true;
}

// The name that the case rule picks for `component` in a fresh listing of
// `dirFd`, into `chosen`; false when none matches.
bool pickFromListing(int dirFd, const char* component, std::size_t length, char* chosen) {
  std::size_t chosenLength = 0;
  int chosenRank = 2;
  char key[NAME_MAX + 3];
  for (;;) {
    const ssize_t got = ::getdents64(dirFd, g_listing, sizeof g_listing);
    if (got < 0) failSystem("getdents64");
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(g_listing + at);
      at += entry->d_reclen;
      const char* entryName = entry->d_name;
      const std::size_t entryLength = std::strlen(entryName);
      if (entryLength != length && entryLength + 1 != length) continue;
      for (std::size_t i = 0; i < entryLength; ++i) key[i] = upper(entryName[i]);
      int rank = 2;
      if (entryLength == length && std::memcmp(key, component, length) == 0) {
        rank = 0;
      } else {
        char dos[NAME_MAX + 3];
        const std::size_t dosLength = dosFormOf(key, entryLength, dos);
        if (dosLength == length && std::memcmp(dos, component, length) == 0) rank = 1;
      }
      if (rank > chosenRank) continue;
      if (rank == 2) continue;
      if (rank == chosenRank) {
        const std::size_t common = entryLength < chosenLength ? entryLength : chosenLength;
        const int order = std::memcmp(entryName, chosen, common);
        if (order > 0 || (order == 0 && entryLength >= chosenLength)) continue;
      }
      std::memcpy(chosen, entryName, entryLength + 1);
      chosenLength = entryLength;
      chosenRank = rank;
    }
  }
  return chosenRank < 2;
}

// The handle of the directory above the area directory and the area path's
// text up to it, remembered from the last area with the same text.
struct LastParent {
  std::size_t length = ~std::size_t{0};
  char text[kLineMax];
  std::int32_t directory = -1;
};

FileListState fileListState(const char* areaPath, std::size_t length) {
  static Components name;
  static LastParent last;
  // The area path ends with "\": its last component is the area directory.
  std::size_t parentEnd = length;
  while (parentEnd > 0 && areaPath[parentEnd - 1] == '\\') --parentEnd;
  while (parentEnd > 0 && areaPath[parentEnd - 1] != '\\') --parentEnd;
  split(areaPath, length, name);
  if (name.count == 0) fail("an area path without a directory", "");
  std::int32_t parent;
  if (parentEnd == last.length && std::memcmp(areaPath, last.text, parentEnd) == 0) {
    parent = last.directory;
  } else {
    parent = walk(name, name.count - 1);
    std::memcpy(last.text, areaPath, parentEnd);
    last.length = parentEnd;
    last.directory = parent;
  }
  if (parent < 0) return FileListState::NoDirectory;
  const Key* area = find(parent, name.begin[name.count - 1], name.length[name.count - 1]);
  if (area == nullptr) return FileListState::NoDirectory;
  char path[NAME_MAX + 16];
  std::memcpy(path, area->name, area->nameLength);
  std::memcpy(path + area->nameLength, "/FILES.BBS", 11);
  FileListState state;
  const int parentFd = g_kept[parent].fd;
  if (probe(parentFd, path, state)) return state;
  path[area->nameLength] = 0;
  const int dirFd = ::openat(parentFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileListState::NoDirectory;
    failSystem(path);
  }
  char chosen[NAME_MAX + 1];
  const bool found = pickFromListing(dirFd, "FILES.BBS", 9, chosen);
  if (found && !probe(dirFd, chosen, state)) state = FileListState::NotFound;
  ::close(dirFd);
  return found ? state : FileListState::NotFound;
}

// ---- The console of a standard output that is not a terminal -------------

char g_consoleBuffer[kConsoleBlock];
Output g_console{STDOUT_FILENO, kConsoleBlock, 0, g_consoleBuffer, "standard output"};
int g_column = 0;

void lineEnd() {
  put(g_console, "\r\n");
  g_column = 0;
}

// One item: a line end first when it does not fit the rest of the row.
void printText(const char* text, std::size_t length) {
  if (length > 0 && g_column > 0 && static_cast<int>(length) + g_column > kWidth) lineEnd();
  put(g_console, text, length);
  g_column += static_cast<int>(length);
}

void printLine(const char* text, std::size_t length) {
  printText(text, length);
  lineEnd();
}

// Spaces up to the 1-based `column`, after a line end when past it.
void tabTo(int column) {
  static const char spaces[kWidth + 1] =
      "                                                                                ";
  const int target = (column - 1) % kWidth;
  if (g_column > target) lineEnd();
  put(g_console, spaces, static_cast<std::size_t>(target - g_column));
  g_column = target;
}

void drawTitle() {
  char line[kWidth];
  std::memset(line + 1, '\xcd', kWidth - 2);
  line[0] = '\xc9';
  line[kWidth - 1] = '\xbb';
  printText(line, 1);
  printText(line + 1, kWidth - 2);
  printLine(line + kWidth - 1, 1);
  const char title[] = "        KELPOD v2.00 Area file converter for file-area listings";
  std::memset(line, ' ', kWidth);
  line[0] = line[kWidth - 1] = '\xba';
  std::memcpy(line + 1, title, sizeof title - 1);
  printLine(line, kWidth);
  line[0] = '\xc8';
  std::memset(line + 1, '\xcd', kWidth - 2);
  line[kWidth - 1] = '\xbc';
  printText(line, 1);
  printText(line + 1, kWidth - 2);
  printLine(line + kWidth - 1, 1);
}

// The number form of a whole count: sign place, at most seven significant
// digits (rounded on the eighth), one trailing space.
std::size_t numberForm(std::uint64_t value, char* out) {
  char digits[24];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (std::size_t i = 0; i < count / 2; ++i) {
    const char t = digits[i];
    digits[i] = digits[count - 1 - i];
    digits[count - 1 - i] = t;
  }
  std::size_t at = 0;
  out[at++] = ' ';
  if (count <= 7) {
    std::memcpy(out + at, digits, count);
    at += count;
    out[at++] = ' ';
    return at;
  }
  int exponent = static_cast<int>(count) - 1;
  std::size_t kept = 7;
  if (digits[7] >= '5') {
    std::size_t i = kept;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits[0] = '1';
      ++exponent;
    } else {
      ++digits[i - 1];
    }
  }
  while (kept > 1 && digits[kept - 1] == '0') --kept;
  out[at++] = digits[0];
  if (kept > 1) {
    out[at++] = '.';
    std::memcpy(out + at, digits + 1, kept - 1);
    at += kept - 1;
  }
  at += static_cast<std::size_t>(std::snprintf(out + at, 8, "E+%02d ", exponent));
  return at;
}

// ---- The conversion ----------------------------------------------------

struct Conversion {
  Input listing;
  Output areaFile;
  Output requestFile;
  Output log;
  char areaBuffer[kBlock];
  char requestBuffer[kBlock];
  char logBuffer[kBlock];
  Text header;
  Text lines[4];
  float areaCount;
};

Conversion g_run;

bool startsWith(const Text& text, std::size_t from, const char* prefix, std::size_t length) {
  return text.length >= from + length && std::memcmp(text.bytes + from, prefix, length) == 0;
}

bool isDivisionLine(const Text& item) {
  return item.length >= 7 && memmem(item.bytes, item.length, "FileDiv", 7) != nullptr;
}

bool isWantedArea(const Text& item) {
  if (!startsWith(item, 0, "FileArea", 8)) return false;
  return !startsWith(item, 9, "ALLFIX_BETA", 11) && !startsWith(item, 9, "ALLFIX_GAMMA", 12) &&
         !startsWith(item, 9, "FILE_UPD", 8);
}

void logLine(const char* before, std::size_t beforeLength, const char* path, std::size_t length,
             const char* after, std::size_t afterLength) {
  put(g_run.log, before, beforeLength);
  put(g_run.log, path, length);
  put(g_run.log, after, afterLength);
}

void writeArea(const char* areaPath) {
  Text* lines = g_run.lines;
  if (lines[1].length == 0) fail("an empty second record line", "");
  Output& out = g_run.areaFile;
  put(out, "    ");
  put(out, g_run.header.bytes, g_run.header.length);
  put(out, "\r\n        ");
  put(out, lines[0].bytes, lines[0].length);
  put(out, "\r\n        ");
  put(out, lines[1].bytes, lines[1].length);
  put(out, "\r\n        ");
  put(out, lines[2].bytes, lines[2].length);
  put(out, "\r\n    ");
  put(out, lines[3].bytes, lines[3].length);
  put(out, "\r\n\r\n");
  const char* pathEnd = lines[2].bytes + lines[2].length;
  std::size_t requestLength = lines[1].length - 1;
  if (requestLength > static_cast<std::size_t>(pathEnd - areaPath)) {
    requestLength = static_cast<std::size_t>(pathEnd - areaPath);
  }
  put(g_run.requestFile, "Request path ");
  put(g_run.requestFile, areaPath, requestLength);
  put(g_run.requestFile, "\r\n");
  const Text& header = g_run.header;
  printText(header.bytes + 9, header.length < 10 ? 0 : header.length - 9);
  tabTo(15);
  printText(lines[1].bytes + 16, lines[1].length < 17 ? 0 : lines[1].length - 16);
  tabTo(78);
  printText(" ", 1);
  g_run.areaCount += 1.0f;
}

void handleArea() {
  for (Text& line : g_run.lines) readLine(g_run.listing, line);
  const Text& pathLine = g_run.lines[2];
  // From the character before the first ":\" whose colon stands at position
  // 9 or later to the end of the line.
  const char* colon = nullptr;
  if (pathLine.length > 9) {
    colon = static_cast<const char*>(memmem(pathLine.bytes + 8, pathLine.length - 8, ":\\", 2));
  }
  if (colon == nullptr) fail("an area without a path", "");
  const char* areaPath = colon - 1;
  const std::size_t length = static_cast<std::size_t>(pathLine.bytes + pathLine.length - areaPath);
  switch (fileListState(areaPath, length)) {
    case FileListState::NotFound:
      logLine("- Error  53  File not found ", 28, areaPath, length, "FILES.BBS\r\n", 11);
      return;
    case FileListState::NoDirectory:
      logLine("* Error  76  Path not found ", 28, areaPath, length, "FILES.BBS\r\n", 11);
      return;
    case FileListState::Short:
      logLine("  ", 2, areaPath, length, "FILES.BBS is empty.\r\n", 21);
      return;
    case FileListState::Usable:
      writeArea(areaPath);
      return;
  }
}

void handleItem() {
  const Text& item = g_run.header;
  if (item.length == 0) return;
  if (isDivisionLine(item)) {
    put(g_run.areaFile, item.bytes, item.length);
    put(g_run.areaFile, "\r\n \r\n");
  } else if (isWantedArea(item)) {
    handleArea();
  }
}

Output openOutput(const Text& dosName, char* buffer, const char* name) {
  return {openFile(dosName.bytes, dosName.length, O_WRONLY | O_CREAT | O_TRUNC), kBlock, 0, buffer,
          name};
}

void readConfiguration(Text (&paths)[3]) {
  static Input config;
  config.fd = openFile("KELPOD3.CFG", 11, O_RDONLY);
  config.moreData = true;
  for (Text& path : paths) {
    if (!readItem(config, path) || path.length == 0) fail("KELPOD3.CFG needs three paths", "");
  }
  ::close(config.fd);
}

}  // namespace

int main() {
  const char* root = std::getenv("KELPOD3_DRIVE_D");
  if (root == nullptr) fail("KELPOD3_DRIVE_D is not set", "");
  drawTitle();
  g_current = keep(AT_FDCWD, ".");
  g_driveRoot = keep(AT_FDCWD, root);
  if (g_kept[g_driveRoot].keys == nullptr) fail("drive D: is missing", root);
  static Text paths[3];
  readConfiguration(paths);
  g_run.listing.fd = openFile(paths[0].bytes, paths[0].length, O_RDONLY);
  g_run.listing.moreData = true;
  g_run.areaFile = openOutput(paths[1], g_run.areaBuffer, "the area file");
  g_run.requestFile = openOutput(paths[2], g_run.requestBuffer, "the request file");
  g_run.log = {openFile("KELPOD3.LOG", 11, O_WRONLY | O_CREAT | O_TRUNC), kBlock, 0,
               g_run.logBuffer, "KELPOD3.LOG"};
  while (!atEnd(g_run.listing) && readItem(g_run.listing, g_run.header)) handleItem();
  ::close(g_run.listing.fd);
  closeOutput(g_run.areaFile);
  closeOutput(g_run.requestFile);
  closeOutput(g_run.log);
  char count[32];
  printText(count, numberForm(static_cast<std::uint64_t>(g_run.areaCount), count));
  printLine("File areas.", 11);
  closeOutput(g_console);
  return 0;
}
