/*
 * Resolves DOS names to host paths by matching each component without regard to case. A lookup
 * strips the drive, then walks the directories from left to right, finding each component in an
 * index of its parent's entries. An index is filled by offering each entry under one or two keys
 * and keeping the best name per key. Indexes stay in the lookup object, so what a directory held
 * when first listed decides later answers.
 */
#include "bench/case_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kelpod3::bench {
namespace {

constexpr std::size_t kDosBaseLength = 8;
constexpr std::size_t kListingBuffer = 64 * 1024;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "floor: %s\n", what.c_str());
  std::exit(1);
}

std::string upperCase(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The DOS form of a name already in upper case: a base of more than eight
// characters gets a "." after its eighth.
std::string dosFormOfUpper(std::string upper) {
  // Without a dot, find gives npos and the minimum makes the whole name the base.
  // "LONGFILENAME.TXT" has a base of 12 and becomes "LONGFILE.NAME.TXT".
  const std::size_t base = std::min(upper.find('.'), upper.size());
  if (base > kDosBaseLength) upper.insert(kDosBaseLength, 1, '.');
  return upper;
}

// The host directory a DOS name starts from, and the rest of the name.
std::pair<std::string, std::string_view> hostRoot(std::string_view dosName) {
  if (dosName.size() < 2 || dosName[1] != ':') return {".", dosName};
  if (dosName[0] != 'D' && dosName[0] != 'd')
    fail("only drive D: is mapped: " + std::string(dosName));
  // Read once, at the first name on drive D:, so later changes to the environment have no effect.
  static const char* const root = std::getenv("KELPOD3_DRIVE_D");
  if (root == nullptr) fail("KELPOD3_DRIVE_D is not set");
  return {root, dosName.substr(2)};
}

}  // namespace

std::optional<NameIndex> NameIndex::list(const std::string& hostDirectory) {
  const int fd = ::open(hostDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    fail(hostDirectory + ": " + std::strerror(errno));
  }
  NameIndex index;
  // Shared by all calls, so two listings must not run at the same time. The alignment lets records
  // be read in place, and names are copied out before the next read overwrites them.
  alignas(dirent64) static char buffer[kListingBuffer];
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got < 0) fail(hostDirectory + ": " + std::strerror(errno));
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") index.add(std::string(name));
      at += entry->d_reclen;
    }
  }
  ::close(fd);
  return index;
}

const std::string* NameIndex::find(const std::string& component) const {
  const auto found = matches_.find(component);
  return found == matches_.end() ? nullptr : &found->second.name;
}

// The exact name of a component is the first in byte order of the names of
// its upper-case form (a lower-case letter sorts after every upper-case one),
// so ranking by the form and then by byte order puts it first.
void NameIndex::add(const std::string& name) {
  std::string upper = upperCase(name);
  std::string dos = dosFormOfUpper(upper);
  // This must come before the next line, which moves `upper` away.
  if (dos != upper) offer(std::move(dos), 1, name);
  offer(std::move(upper), 0, name);
}

void NameIndex::offer(std::string key, int rank, const std::string& name) {
  const auto [found, added] = matches_.try_emplace(std::move(key), Match{rank, name});
  Match& held = found->second;
  // The outcome does not depend on the order the kernel lists entries in: "README" replaces a held
  // "readme" at equal rank, and never the reverse.
  if (!added && (rank < held.rank || (rank == held.rank && name < held.name))) {
    held = Match{rank, name};
  }
}

CaseLookup::Place CaseLookup::locate(std::string_view dosName) {
  auto [directory, rest] = hostRoot(dosName);
  // Only components followed by a backslash are resolved here, so the last one is left in `rest`.
  // "D:\A\F" arrives as "\A\F", whose leading backslash gives an empty component that is skipped.
  for (std::size_t end = rest.find('\\'); end != std::string_view::npos; end = rest.find('\\')) {
    const std::string component = upperCase(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    if (component.empty()) continue;
    const NameIndex* index = indexOf(directory);
    const std::string* name = index == nullptr ? nullptr : index->find(component);
    if (name == nullptr) return {std::nullopt, {}};
    directory += '/';
    directory += *name;
  }
  return {std::move(directory), upperCase(rest)};
}

std::string CaseLookup::file(std::string_view dosName) {
  Place place = locate(dosName);
  if (!place.hostDirectory) fail("no directory for " + std::string(dosName));
  const NameIndex* index = indexOf(*place.hostDirectory);
  const std::string* name = index == nullptr ? nullptr : index->find(place.component);
  return *place.hostDirectory + "/" + (name == nullptr ? place.component : *name);
}

const NameIndex* CaseLookup::indexOf(const std::string& hostDirectory) {
  auto found = indexes_.find(hostDirectory);
  if (found == indexes_.end()) {
    // A missing directory is stored too, as nullopt, and stays missing for this object even if it
    // is created later. Returned pointers survive later insertions, since unordered_map never
    // moves its elements.
    found = indexes_.emplace(hostDirectory, NameIndex::list(hostDirectory)).first;
  }
  return found->second ? &*found->second : nullptr;
}

}  // namespace kelpod3::bench
