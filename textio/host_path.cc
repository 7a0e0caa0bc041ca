/*
 * Maps a DOS-style full name to a path on the host, whose names may differ in case or be longer.
 * lookUp walks the components from the drive's root, trying the rest of the path exactly as given
 * before it lists a directory and matches names. Listings of directories that were passed through
 * are cached by path, and a cached listing is used without asking the host for the exact path.
 * noteCreated therefore has to report new files, or lookUp would go on treating them as new names.
 */
#include "textio/host_path.h"

#include <utility>

namespace kelpod3 {

namespace {

constexpr std::size_t kDosBaseLength = 8;

std::string upperCase(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The components of a path after its drive; empty ones (doubled or trailing
// separators) name nothing and are left out.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The bound includes the size itself: a trailing separator puts start there, and that round adds
  // nothing and ends the loop. "\A\\B/" gives A and B.
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string childPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  // The root "/" already ends in a separator. The directory must not be empty, since back() needs
  // a character.
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

// `directory` followed by the components from `first` on, as they are.
std::string exactPath(const std::string& directory, const std::vector<std::string_view>& parts,
                      std::size_t first) {
  std::string path = directory;
  for (std::size_t i = first; i < parts.size(); ++i) path = childPath(path, parts[i]);
  return path;
}

}  // namespace

std::string dosForm(std::string_view hostName) {
  std::string form = upperCase(hostName);
  std::size_t baseLength = form.find('.');
  if (baseLength == std::string::npos) baseLength = form.size();
  // Nothing is cut off: "longfilename" becomes "LONGFILE.NAME".
  if (baseLength > kDosBaseLength) form.insert(kDosBaseLength, 1, '.');
  return form;
}

// Files a host name under up to three keys, ranked 0 for its own spelling, 1 for upper case and 2
// for the DOS form; forms that coincide are offered once. The name is stored before the offers
// because offer compares stored names, and it is moved only in the last one, after its final
// comparison.
void HostPathMap::Listing::add(std::string name) {
  const auto index = static_cast<std::uint32_t>(names_.size());
  std::string upper = upperCase(name);
  std::string dos = dosForm(name);
  names_.push_back(name);
  if (dos != upper) offer(std::move(dos), 2, index);
  if (upper != name) offer(std::move(upper), 1, index);
  offer(std::move(name), 0, index);
}

void HostPathMap::Listing::offer(std::string key, int rank, std::uint32_t name) {
  auto [found, added] = matches_.try_emplace(std::move(key), Match{rank, name});
  if (added) return;
  Match& held = found->second;
  // The closer spelling wins, so a file "README" takes that key from "readme". Within a rank the
  // smaller name in byte order wins ("Readme" before "readme"), which makes the result independent
  // of the order the host lists them in.
  if (rank < held.rank || (rank == held.rank && names_[name] < names_[held.name])) {
    held = Match{rank, name};
  }
}

// The component is not upper-cased here: "FOO" can reach a host file "foo", but "Foo" matches only
// a name spelt that way.
const std::string* HostPathMap::Listing::find(const std::string& component) const {
  auto found = matches_.find(component);
  return found == matches_.end() ? nullptr : &names_[found->second.name];
}

HostPathMap::HostPathMap(Host& host, const Drives& drives) : host_(host), drives_(drives) {}

HostPath HostPathMap::lookUp(std::string_view fullName) {
  // The length test comes first because both fullName[0] and substr(2) rely on it.
  if (fullName.size() < 2 || !drives_.exists(fullName[0])) return {};
  const std::vector<std::string_view> parts = components(fullName.substr(2));
  std::string directory = drives_.hostRoot(fullName[0]);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    // Holds a listing that is not cached, and lives outside the branch because `listing` may point
    // into it.
    std::optional<Listing> once;
    const Listing* listing = nullptr;
    if (auto cached = cache_.find(directory); cached != cache_.end()) {
      listing = &cached->second;
    } else {
      std::string exact = exactPath(directory, parts, i);
      const PathInfo info = host_.pathInfo(exact);
      if (info.kind != PathKind::Missing) return {HostPathKind::Found, std::move(exact), info};
      once = listDirectory(directory);
      if (!once) return {};
      // Only a directory on the way to a further component is cached; the one holding the last
      // component is listed afresh at the next lookup.
      listing = last ? &*once : &cache_.emplace(directory, std::move(*once)).first->second;
    }
    const std::string component(parts[i]);
    // When the directory could not be listed, the component is taken as it stands.
    const std::string* name = listing->listable() ? listing->find(component) : &component;
    if (!name) {
      // A missing last component can still be created; a missing directory before it cannot lead
      // anywhere.
      if (!last) return {};
      return {HostPathKind::NewName, childPath(directory, component), {}};
    }
    directory = childPath(directory, *name);
  }
  return {HostPathKind::Found, std::move(directory), {}};
}

void HostPathMap::noteCreated(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  auto cached = cache_.find(directory);
  // A directory that is not cached needs no update, as the next lookup asks the host.
  if (cached != cache_.end() && cached->second.listable())
    cached->second.add(path.substr(slash + 1));
}

std::optional<HostPathMap::Listing> HostPathMap::listDirectory(const std::string& directory) {
  HostResult<std::vector<std::string>> names = host_.listDirectory(directory);
  // Only a directory that is not there gives no listing; other failures give one built with ok()
  // false, so lookUp can go on.
  if (names.status == HostStatus::NotFound || names.status == HostStatus::NoSuchDirectory) {
    return std::nullopt;
  }
  Listing listing(names.ok());
  for (std::string& name : names.value) listing.add(std::move(name));
  return listing;
}

}  // namespace kelpod3
