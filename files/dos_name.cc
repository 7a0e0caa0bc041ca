#include "files/dos_name.h"

#include <algorithm>
#include <array>
#include <utility>

#include "errors/run_error.h"
#include "files/ascii_case.h"
#include "files/dos_form.h"

namespace kelpod3 {

namespace {

// The index of the root's separator in a full name, just after "C:".
constexpr std::size_t kRootSeparator = 2;

constexpr std::array<std::string_view, 9> kDeviceWords = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                          "LPT1", "LPT2", "LPT3", "PIPE"};

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// The bytes no name may hold, wildcards among them, but for control bytes
// and those from 127 up.
constexpr std::string_view kForbiddenBytes = "\"+,:;<=>[]|*?";

// The byte a name character becomes in a full name: its upper-case form, or
// 0 for a byte no name may hold. Looked up for every character of a name.
constexpr std::array<char, 256> kNameBytes = [] {
  std::array<char, 256> bytes{};
  for (int byte = 32; byte < 127; ++byte) bytes[byte] = upperCase(static_cast<char>(byte));
  for (const char forbidden : kForbiddenBytes) bytes[forbidden] = 0;
  return bytes;
}();

// Whether a byte goes into a name's base as it is (upper-cased): no byte
// that is forbidden, a dot or a separator.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0; byte < 256; ++byte) {
    plain[byte] = kNameBytes[byte] != 0 && byte != '.' && byte != '\\' && byte != '/';
  }
  return plain;
}();

// The device word of `name` with its colon, or the empty string for a file.
std::string deviceWord(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return {};
  const std::string word = upperCase(name.substr(0, 4));
  for (const std::string_view device : kDeviceWords) {
    if (word == device) return word + ":";
  }
  return {};
}

// Builds a full name one character at a time, keeping the rules for the
// component being added and taking "." and ".." components out as they end.
// The name grows in a buffer of the longest full name.
class FullNameBuilder {
 public:
  // `start` is the drive and, for a relative name, the current directory
  // ending in a separator.
  explicit FullNameBuilder(std::string_view start) : size_(start.size()), componentStart_(size_) {
    if (start.size() > kMaxFullName) raiseError(Error::BadFileName);
    std::copy(start.begin(), start.end(), bytes_.begin());
  }

  void add(char c) {
    if (isSeparator(c)) {
      if (!dropDotComponent()) append(c);
      startComponent();
    } else {
      addToComponent(c);
    }
  }

  // Adds the component that `rest` begins with, up to its first separator,
  // at the start of a component, as `add` would byte by byte; returns its
  // length. The plain bytes that begin its base, and those after the dot
  // that ends a base, are copied in one pass each.
  std::size_t addComponent(std::string_view rest) {
    std::size_t length = addPlain(rest, kDosBaseLength);
    split_.takeBase(length);
    if (length > 0 && length < rest.size() && rest[length] == '.') {
      addToComponent(rest[length++]);
      length += addPlain(rest.substr(length), rest.size());
    }
    for (; length < rest.size() && !isSeparator(rest[length]); ++length) {
      addToComponent(rest[length]);
    }
    return length;
  }

  // The full name into `name`, whose room is kept.
  void finish(std::string& name) {
    if (dropDotComponent() && componentStart_ - 1 > kRootSeparator) --size_;
    name.assign(fullName());
  }

 private:
  // Appends the plain bytes that begin `bytes` upper-cased, at most `most`
  // of them and no more than the full name has room for; returns how many.
  // Where a component's base has ended, a plain byte is appended as it is.
  std::size_t addPlain(std::string_view bytes, std::size_t most) {
    const std::size_t end = std::min({bytes.size(), most, kMaxFullName - size_});
    std::size_t length = 0;
    char* const out = bytes_.data() + size_;
    for (; length < end && kPlainBytes[static_cast<unsigned char>(bytes[length])]; ++length) {
      out[length] = kNameBytes[static_cast<unsigned char>(bytes[length])];
    }
    size_ += length;
    return length;
  }

  std::string_view fullName() const { return {bytes_.data(), size_}; }
  std::string_view component() const { return fullName().substr(componentStart_); }

  void append(char c) {
    if (size_ == kMaxFullName) raiseError(Error::BadFileName);
    bytes_[size_++] = c;
  }

  void startComponent() {
    componentStart_ = size_;
    split_ = DosBaseSplit();
  }

  // Only a component that begins with "." has a dot and no base.
  bool inDotsOnly() const { return split_.dotSeen() && split_.baseLength() == 0; }

  void addToComponent(char c) {
    const char nameByte = kNameBytes[static_cast<unsigned char>(c)];
    if (nameByte == 0 || (inDotsOnly() && component() == "..")) raiseError(Error::BadFileName);
    if (c == '.' && split_.dotSeen() && !(inDotsOnly() && component() == ".")) {
      raiseError(Error::BadFileName);
    }
    if (split_.dotBefore(c)) append('.');
    append(nameByte);
  }

  // Takes out a finished "." component, or a ".." component with the one
  // before it, leaving the name ending in the separator before what was taken
  // out; false for any other component.
  bool dropDotComponent() {
    const bool parent = component() == "..";
    if (!parent && component() != ".") return false;
    size_ = componentStart_;
    if (parent) {
      const std::size_t separator = componentStart_ - 1;
      if (separator == kRootSeparator) raiseError(Error::BadFileName);
      size_ = fullName().find_last_of("\\/", separator - 1) + 1;
    }
    startComponent();
    return true;
  }

  std::array<char, kMaxFullName> bytes_;
  std::size_t size_;
  std::size_t componentStart_;
  DosBaseSplit split_;
};

std::string startOfFullName(char drive, bool absolute, const Drives& drives) {
  std::string start{drive, ':'};
  if (absolute) return start;
  // Raises 68 when the drive does not exist.
  const std::string directory = drives.currentDirectory(drive);
  start += directory;
  if (directory != "\\") start += '\\';
  return start;
}

}  // namespace

ResolvedName resolveName(std::string_view name, const Drives& drives) {
  ResolvedName resolved;
  resolveName(name, drives, resolved);
  return resolved;
}

void resolveName(std::string_view name, const Drives& drives, ResolvedName& resolved) {
  if (name.empty()) raiseError(Error::BadFileNameOrNumber);
  if (std::string device = deviceWord(name); !device.empty()) {
    resolved = {std::move(device), true};
    return;
  }

  std::string_view rest = name;
  char drive = drives.currentDrive();
  if (name.size() >= 2 && name[1] == ':') {
    drive = upperCase(name[0]);
    rest.remove_prefix(2);
  }
  const bool absolute = !rest.empty() && isSeparator(rest.front());
  FullNameBuilder builder(startOfFullName(drive, absolute, drives));
  // The path's bytes are checked as they are added; a wildcard may stand
  // for the drive too.
  if (drive == '*' || drive == '?') raiseError(Error::BadFileName);
  for (std::size_t at = 0; at < rest.size();) {
    if (isSeparator(rest[at])) {
      builder.add(rest[at++]);
    } else {
      at += builder.addComponent(rest.substr(at));
    }
  }
  builder.finish(resolved.fullName);
  resolved.device = false;
}

}  // namespace kelpod3
