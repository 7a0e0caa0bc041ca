#include "files/host_path.h"

#include <utility>

#include "files/ascii_case.h"

namespace kelpod3 {

namespace {

constexpr std::size_t kDosBaseLength = 8;

// Calls `use` with each component of a path after its drive; empty ones
// (doubled or trailing separators) name nothing and are left out.
template <typename Use>
void forEachComponent(std::string_view path, Use use) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && path[end] != '\\' && path[end] != '/') ++end;
    if (end > start) use(path.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  forEachComponent(path, [&](std::string_view part) { parts.push_back(part); });
  return parts;
}

void appendComponent(std::string& path, std::string_view name) {
  if (path.back() != '/') path += '/';
  path += name;
}

std::string childPath(std::string directory, std::string_view name) {
  appendComponent(directory, name);
  return directory;
}

// `directory` followed by the components from `first` up to `end`, as they are.
std::string joinedPath(std::string directory, const std::vector<std::string_view>& parts,
                       std::size_t first, std::size_t end) {
  for (std::size_t i = first; i < end; ++i) appendComponent(directory, parts[i]);
  return directory;
}

// About the memory of one key in a listing's index: the node, its share of
// the buckets and the key's bytes.
constexpr std::size_t kKeyBytes = 80;

// The DOS form of a name already in upper case.
std::string dosFormOfUpper(std::string upper) {
  std::size_t baseLength = upper.find('.');
  if (baseLength == std::string::npos) baseLength = upper.size();
  if (baseLength > kDosBaseLength) upper.insert(kDosBaseLength, 1, '.');
  return upper;
}

}  // namespace

std::string dosForm(std::string_view hostName) {
  return dosFormOfUpper(upperCase(hostName));
}

HostPathMap::Listing::Listing(bool listable, std::size_t names) : listable_(listable) {
  names_.reserve(names);
  matches_.reserve(names);
}

void HostPathMap::Listing::add(std::string name) {
  const auto index = static_cast<std::uint32_t>(names_.size());
  std::string upper = upperCase(name);
  std::string dos = dosFormOfUpper(upper);
  bytes_ += sizeof(std::string) + name.size();
  names_.push_back(name);
  if (dos != upper) offer(std::move(dos), 2, index);
  if (upper != name) offer(std::move(upper), 1, index);
  offer(std::move(name), 0, index);
}

void HostPathMap::Listing::offer(std::string key, int rank, std::uint32_t name) {
  const std::size_t keyBytes = kKeyBytes + key.size();
  auto [found, added] = matches_.try_emplace(std::move(key), Match{rank, name});
  if (added) {
    bytes_ += keyBytes;
    return;
  }
  Match& held = found->second;
  if (rank < held.rank || (rank == held.rank && names_[name] < names_[held.name])) {
    held = Match{rank, name};
  }
}

const std::string* HostPathMap::Listing::find(const std::string& component) const {
  auto found = matches_.find(component);
  return found == matches_.end() ? nullptr : &names_[found->second.name];
}

HostPathMap::HostPathMap(Host& host, const Drives& drives) : host_(host), drives_(drives) {}

std::optional<std::string> HostPathMap::exactPath(std::string_view fullName) const {
  if (fullName.size() < 2 || !drives_.exists(fullName[0])) return std::nullopt;
  std::string path = drives_.hostRoot(fullName[0]);
  path.reserve(path.size() + fullName.size());
  forEachComponent(fullName.substr(2), [&](std::string_view part) { appendComponent(path, part); });
  return path;
}

HostPath HostPathMap::lookUp(std::string_view fullName, ExactAttempt attempt) {
  if (fullName.size() < 2 || !drives_.exists(fullName[0])) return {};
  const std::vector<std::string_view> parts = components(fullName.substr(2));
  std::string directory = drives_.hostRoot(fullName[0]);
  std::size_t first = 0;
  if (attempt == ExactAttempt::FileMissing && !parts.empty()) {
    first = parts.size() - 1;
    directory = joinedPath(std::move(directory), parts, 0, first);
  }
  // While every component so far is its exact host name, the exact path of
  // the rest is the one the attempt already tried.
  bool onExactPath = true;
  for (std::size_t i = first; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    std::optional<Listing> once;
    const Listing* listing = nullptr;
    if (auto cached = cache_.find(directory); cached != cache_.end()) {
      listing = &cached->second;
    } else {
      if (!onExactPath || attempt == ExactAttempt::None) {
        std::string exact = joinedPath(directory, parts, i, parts.size());
        const PathInfo info = host_.pathInfo(exact);
        if (info.kind != PathKind::Missing) return {HostPathKind::Found, std::move(exact), info};
      }
      once = listDirectory(directory);
      if (!once) return {};
      listing = last ? &*once : &keep(directory, std::move(*once));
    }
    const std::string component(parts[i]);
    const std::string* name = listing->listable() ? listing->find(component) : &component;
    if (!name) {
      if (!last) return {};
      return {HostPathKind::NewName, childPath(directory, component), {}};
    }
    onExactPath = onExactPath && *name == component;
    directory = childPath(directory, *name);
  }
  return {HostPathKind::Found, std::move(directory), {}};
}

void HostPathMap::noteCreated(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  auto cached = cache_.find(directory);
  if (cached != cache_.end() && cached->second.listable())
    cached->second.add(path.substr(slash + 1));
}

std::optional<HostPathMap::Listing> HostPathMap::listDirectory(const std::string& directory) {
  HostResult<std::vector<std::string>> names = host_.listDirectory(directory);
  if (names.status == HostStatus::NotFound || names.status == HostStatus::NoSuchDirectory) {
    return std::nullopt;
  }
  Listing listing(names.ok(), names.value.size());
  for (std::string& name : names.value) listing.add(std::move(name));
  return listing;
}

const HostPathMap::Listing& HostPathMap::keep(const std::string& directory, Listing listing) {
  if (cachedBytes_ + listing.bytes() > kCacheBudget) {
    cache_.clear();
    cachedBytes_ = 0;
  }
  cachedBytes_ += listing.bytes();
  return cache_.emplace(directory, std::move(listing)).first->second;
}

}  // namespace kelpod3
