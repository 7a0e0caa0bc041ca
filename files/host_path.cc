#include "files/host_path.h"

#include <algorithm>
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

// The components of `path` into `parts`, whose room is kept from call to call.
void splitComponents(std::string_view path, std::vector<std::string_view>& parts) {
  parts.clear();
  forEachComponent(path, [&](std::string_view part) { parts.push_back(part); });
}

void appendComponent(std::string& path, std::string_view name) {
  if (path.back() != '/') path += '/';
  path += name;
}

std::string childPath(std::string directory, std::string_view name) {
  appendComponent(directory, name);
  return directory;
}

// `below` under the relative path `above` (either may be empty), into `path`,
// whose room is kept from call to call.
const std::string& belowPath(const std::string& above, const std::string& below,
                             std::string& path) {
  path.assign(above);
  if (!above.empty() && !below.empty()) path += '/';
  path += below;
  return path;
}

const std::string kItself = ".";

// The key of the DOS directory of the first `depth` components ("D:\A\B")
// into `key`, whose room is kept from call to call.
void keyOf(char drive, const std::vector<std::string_view>& parts, std::size_t depth,
           std::string& key) {
  key.assign({drive, ':'});
  for (std::size_t i = 0; i < depth; ++i) {
    key += '\\';
    key += parts[i];
  }
}

// The DOS form of a name already in upper case.
std::string dosFormOfUpper(std::string upper) {
  std::size_t baseLength = upper.find('.');
  if (baseLength == std::string::npos) baseLength = upper.size();
  if (baseLength > kDosBaseLength) upper.insert(kDosBaseLength, 1, '.');
  return upper;
}

// How `name` matches `component`: 0 by its exact name, 1 by its upper-case
// form, 2 by its DOS form, -1 not at all; what comparing those forms with the
// component would tell, without making them.
int matchRank(std::string_view name, std::string_view component) {
  if (name == component) return 0;
  const auto upperEquals = [](std::string_view host, std::string_view dos) {
    return host.size() == dos.size() &&
           std::equal(host.begin(), host.end(), dos.begin(),
                      [](char h, char d) { return upperCase(h) == d; });
  };
  if (upperEquals(name, component)) return 1;
  const std::size_t baseLength = std::min(name.find('.'), name.size());
  if (baseLength <= kDosBaseLength || component.size() != name.size() + 1 ||
      component[kDosBaseLength] != '.') {
    return -1;
  }
  return upperEquals(name.substr(0, kDosBaseLength), component.substr(0, kDosBaseLength)) &&
                 upperEquals(name.substr(kDosBaseLength), component.substr(kDosBaseLength + 1))
             ? 2
             : -1;
}

// The hash of a key (FNV-1a) as the bytes come, so that the upper-case and
// DOS forms of a name are hashed without being made.
class KeyHash {
 public:
  void add(char c) { hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 16777619u; }
  void addUpper(std::string_view bytes) {
    for (const char c : bytes) add(upperCase(c));
  }
  std::uint32_t value() const { return hash_; }

 private:
  std::uint32_t hash_ = 2166136261u;
};

std::uint32_t upperHash(std::string_view name) {
  KeyHash hash;
  hash.addUpper(name);
  return hash.value();
}

// The hash of the DOS form of `name` when it differs from the upper-case form
// (a base of more than eight characters).
std::optional<std::uint32_t> dosHash(std::string_view name) {
  if (std::min(name.find('.'), name.size()) <= kDosBaseLength) return std::nullopt;
  KeyHash hash;
  hash.addUpper(name.substr(0, kDosBaseLength));
  hash.add('.');
  hash.addUpper(name.substr(kDosBaseLength));
  return hash.value();
}

HostPath hostPath(HostPathKind kind, std::string path, const std::string& directoryKey,
                  std::string name) {
  HostPath found;
  found.kind = kind;
  found.path = std::move(path);
  found.directoryKey = directoryKey;
  found.name = std::move(name);
  return found;
}

HostPath noDirectory(HostStatus failure) {
  HostPath missing;
  missing.failure = failure;
  return missing;
}

}  // namespace

std::string dosForm(std::string_view hostName) {
  return dosFormOfUpper(upperCase(hostName));
}

HostPathMap::Listing::Listing(bool listable, std::vector<std::string> names)
    : listable_(listable), names_(std::move(names)) {}

void HostPathMap::Listing::add(std::string name) {
  names_.push_back(std::move(name));
  if (slots_.empty()) return;
  if (2 * (keys_ + 2) > slots_.size()) return rebuild();
  place(static_cast<std::uint32_t>(names_.size() - 1));
}

void HostPathMap::Listing::index() {
  if (slots_.empty()) rebuild();
}

// A table of more than twice as many slots as keys, every name placed anew.
void HostPathMap::Listing::rebuild() {
  std::size_t keys = 0;
  for (const std::string& name : names_) keys += dosHash(name) ? 2 : 1;
  std::size_t size = 16;
  while (size < 2 * (keys + 2)) size *= 2;
  slots_.assign(size, Slot{0, kNoName});
  keys_ = 0;
  bytes_ = size * sizeof(Slot);
  for (std::uint32_t name = 0; name < names_.size(); ++name) place(name);
}

void HostPathMap::Listing::place(std::uint32_t name) {
  const std::string& hostName = names_[name];
  bytes_ += sizeof(std::string) + hostName.size();
  placeKey(upperHash(hostName), name);
  if (const std::optional<std::uint32_t> dos = dosHash(hostName)) placeKey(*dos, name);
}

void HostPathMap::Listing::placeKey(std::uint32_t hash, std::uint32_t name) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at].name != kNoName) at = (at + 1) & mask;
  slots_[at] = Slot{hash, name};
  ++keys_;
}

// Takes `name` as the best match so far when it matches `component` by a
// lower rank, or by the same rank and comes first in byte order.
void HostPathMap::Listing::consider(std::uint32_t name, std::string_view component, int& bestRank,
                                    const std::string*& best) const {
  const int rank = matchRank(names_[name], component);
  if (rank < 0) return;
  if (!best || rank < bestRank || (rank == bestRank && names_[name] < *best)) {
    bestRank = rank;
    best = &names_[name];
  }
}

const std::string* HostPathMap::Listing::find(std::string_view component) const {
  int bestRank = 0;
  const std::string* best = nullptr;
  if (slots_.empty()) {
    for (std::uint32_t name = 0; name < names_.size(); ++name) {
      consider(name, component, bestRank, best);
    }
    return best;
  }
  const std::uint32_t hash = upperHash(component);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask; slots_[at].name != kNoName; at = (at + 1) & mask) {
    if (slots_[at].hash == hash) consider(slots_[at].name, component, bestRank, best);
  }
  return best;
}

HostPathMap::HostPathMap(Host& host, const Drives& drives)
    : host_(host),
      drives_(drives),
      handleCap_(std::clamp(host.files.handleLimit() / 4, 0, kMostHandles)) {}

HostPathMap::~HostPathMap() {
  for (Directory* directory : held_) host_.files.closeDirectory(directory->handle);
}

template <typename Call>
auto HostPathMap::anchored(Directory& directory, const std::string& below, Call call) {
  const auto attempt = [&] { return call(anchorOf(directory, below)); };
  auto result = withFreeHandle(attempt);
  if (statusOf(result) == HostStatus::NameTooLong && directory.handle == kNoHandle &&
      holdHandle(directory)) {
    result = withFreeHandle(attempt);
  }
  return result;
}

HostResult<OpenedFile> HostPathMap::openForReading(std::string_view fullName) {
  forgetWhenTooMany();
  const std::optional<Place> place = placeOf(fullName);
  if (!place) {
    // A drive's root itself is a directory, which is no file to read.
    const bool driveRoot = fullName.size() >= 2 && drives_.exists(fullName[0]) && parts_.empty();
    return {driveRoot ? HostStatus::IsDirectory : walkFailure_};
  }
  Directory& above = *place->above;
  holdHandle(above);
  HostResult<OpenedFile> opened =
      openBelow(above, belowPath(place->holder, place->component, belowRoom_));
  // Below a directory taken unlisted by its exact name, a path that is no
  // directory may be one that is not there: the listing tells, as for lookUp.
  const bool unverifiedNoDirectory =
      opened.status == HostStatus::NoSuchDirectory && place->holderUnverified;
  if (opened.status != HostStatus::NotFound && !unverifiedNoDirectory) return opened;
  const std::optional<Listing> listing = listAfresh(above, place->holder, place->holderUnverified);
  if (!listing) return {walkFailure_};
  if (!listing->listable()) return {HostStatus::AccessDenied};
  const std::string* name = listing->find(place->component);
  if (!name || *name == place->component) return {HostStatus::NotFound};
  return openBelow(above, belowPath(place->holder, *name, belowRoom_));
}

HostPath HostPathMap::lookUp(std::string_view fullName) {
  forgetWhenTooMany();
  walkFailure_ = HostStatus::NoSuchDirectory;
  if (fullName.size() < 2 || !drives_.exists(fullName[0])) return {};
  splitComponents(fullName.substr(2), parts_);
  const std::vector<std::string_view>& parts = parts_;
  if (parts.empty()) {
    keyOf(fullName[0], parts, 0, key_);
    return hostPath(HostPathKind::Found, drives_.hostRoot(fullName[0]), key_, {});
  }
  Directory* directory = directoryOf(fullName[0], parts, parts.size() - 1);
  if (!directory) return noDirectory(walkFailure_);
  // The directory's listing is remembered only when a name passes through it.
  std::optional<Listing> once;
  if (!directory->listing) once = listAfresh(*directory, {}, directory->unverified);
  const Listing* listing = directory->listing ? &*directory->listing : once ? &*once : nullptr;
  if (!listing) return noDirectory(walkFailure_);
  const std::string component(parts.back());
  const std::string* name = listing->listable() ? listing->find(component) : &component;
  keyOf(fullName[0], parts, parts.size() - 1, key_);
  if (!name) {
    return hostPath(HostPathKind::NewName, childPath(directory->hostPath, component), key_,
                    component);
  }
  return hostPath(HostPathKind::Found, childPath(directory->hostPath, *name), key_, *name);
}

template <typename Call>
auto HostPathMap::atTarget(const HostPath& target, Call call) {
  auto found = directories_.find(target.directoryKey);
  if (found == directories_.end() || target.kind == HostPathKind::NoDirectory) {
    return withFreeHandle([&] { return call(Anchor{kWholePath, target.path}); });
  }
  Directory& directory = found->second;
  holdHandle(directory);
  return anchored(directory, target.name, call);
}

HostResult<OpenedFile> HostPathMap::openForWriting(const HostPath& target) {
  return atTarget(target,
                  [&](const Anchor& at) { return host_.files.openForWriting(at.base, at.path); });
}

HostStatus HostPathMap::createFile(const HostPath& target) {
  return atTarget(target,
                  [&](const Anchor& at) { return host_.files.createFile(at.base, at.path); });
}

void HostPathMap::noteCreated() {
  for (auto& [key, remembered] : directories_) remembered.listing.reset();
  listedBytes_ = 0;
}

// The remembered directory of the first `depth` components, found through
// the listing of its parent when it is not remembered yet.
HostPathMap::Directory* HostPathMap::directoryOf(char drive,
                                                 const std::vector<std::string_view>& parts,
                                                 std::size_t depth) {
  keyOf(drive, parts, depth, key_);
  if (auto found = directories_.find(key_); found != directories_.end()) return &found->second;
  std::string key = key_;
  if (depth == 0) {
    Directory& root = directories_[std::move(key)];
    root.hostPath = drives_.hostRoot(drive);
    return &root;
  }
  Directory* parent = directoryOf(drive, parts, depth - 1);
  const Listing* listing = parent ? listingOf(*parent) : nullptr;
  if (!listing) return nullptr;
  const std::string component(parts[depth - 1]);
  const std::string* name = listing->listable() ? listing->find(component) : &component;
  if (!name) {
    walkFailure_ = HostStatus::NoSuchDirectory;
    return nullptr;
  }
  Directory& made = directories_[std::move(key)];
  made.hostPath = childPath(parent->hostPath, *name);
  made.parent = parent;
  made.hostName = *name;
  made.unverified = !listing->listable();
  return &made;
}

std::optional<HostPathMap::Place> HostPathMap::placeOf(std::string_view fullName) {
  walkFailure_ = HostStatus::NoSuchDirectory;
  if (fullName.size() < 2 || !drives_.exists(fullName[0])) return std::nullopt;
  splitComponents(fullName.substr(2), parts_);
  const std::vector<std::string_view>& parts = parts_;
  if (parts.empty()) return std::nullopt;
  const std::size_t count = parts.size();
  Directory* above = directoryOf(fullName[0], parts, count < 2 ? 0 : count - 2);
  if (!above) return std::nullopt;
  Place place{above, {}, std::string(parts.back())};
  if (count < 2) return place;
  const Listing* listing = listingOf(*above);
  if (!listing) return std::nullopt;
  place.holder = parts[count - 2];
  place.holderUnverified = !listing->listable();
  if (listing->listable()) {
    const std::string* name = listing->find(place.holder);
    if (!name) {
      walkFailure_ = HostStatus::NoSuchDirectory;
      return std::nullopt;
    }
    place.holder = *name;
  }
  return place;
}

const HostPathMap::Listing* HostPathMap::listingOf(Directory& directory) {
  if (!directory.listing) {
    std::optional<Listing> listing = listAfresh(directory, {}, directory.unverified);
    if (!listing) return nullptr;
    directory.unverified = false;
    keepListing(directory, std::move(*listing));
  }
  return &*directory.listing;
}

// A directory that refuses its listing can still be searched by exact names
// (a listing that is not listable); one that is missing or no directory
// answers NoSuchDirectory, but AccessDenied when it was taken by its exact
// name unlisted and is not there; any other failure is the host's and
// answers nothing.
std::optional<HostPathMap::Listing> HostPathMap::listAfresh(Directory& directory,
                                                            const std::string& below,
                                                            bool unverified) {
  HostResult<std::vector<std::string>> names = anchored(directory, below, [&](const Anchor& at) {
    return host_.files.listDirectory(at.base, at.path);
  });
  if (names.status == HostStatus::NotFound || names.status == HostStatus::NoSuchDirectory) {
    const bool notThere = unverified && names.status == HostStatus::NotFound;
    walkFailure_ = notThere ? HostStatus::AccessDenied : HostStatus::NoSuchDirectory;
    return std::nullopt;
  }
  if (!names.ok() && names.status != HostStatus::AccessDenied) {
    walkFailure_ = names.status;
    return std::nullopt;
  }
  return Listing(names.ok(), std::move(names.value));
}

HostResult<OpenedFile> HostPathMap::openBelow(Directory& directory, const std::string& below) {
  return anchored(directory, below,
                  [&](const Anchor& at) { return host_.files.openForReading(at.base, at.path); });
}

// From the nearest directory on the way that has a handle, else the whole path.
// The common case, a directory that has a handle, copies no path.
HostPathMap::Anchor HostPathMap::anchorOf(Directory& directory, const std::string& below) {
  if (directory.handle != kNoHandle) {
    directory.lastUse = ++uses_;
    return {directory.handle, below.empty() ? kItself : below};
  }
  std::string path = below;
  for (Directory* on = &directory; on->parent; on = on->parent) {
    path = belowPath(on->hostName, path, anchorRoom_);  // now below on->parent
    if (Directory* up = on->parent; up->handle != kNoHandle) {
      up->lastUse = ++uses_;
      return {up->handle, anchorRoom_};
    }
  }
  anchorRoom_ = below.empty() ? directory.hostPath : childPath(directory.hostPath, below);
  return {kWholePath, anchorRoom_};
}

// Gives `directory` a handle unless it has one; the least recently used one
// beyond the cap is given back. False when it has none.
bool HostPathMap::holdHandle(Directory& directory) {
  if (directory.handle != kNoHandle) return true;
  if (handleCap_ == 0) return false;
  HostResult<DirectoryHandle> opened =
      directory.parent
          ? anchored(*directory.parent, directory.hostName,
                     [&](const Anchor& at) { return host_.files.openDirectory(at.base, at.path); })
          : withFreeHandle(
                [&] { return host_.files.openDirectory(kWholePath, directory.hostPath); });
  if (!directory.parent && opened.status == HostStatus::NameTooLong) {
    opened = openByComponents(directory.hostPath);
  }
  if (!opened.ok()) return false;
  directory.handle = opened.value;
  directory.lastUse = ++uses_;
  held_.push_back(&directory);
  if (static_cast<int>(held_.size()) > handleCap_) {
    releaseHandle(**std::min_element(held_.begin(), held_.end(), [](Directory* a, Directory* b) {
      return a->lastUse < b->lastUse;
    }));
  }
  return true;
}

// A path too long for the host as a whole, one component at a time.
HostResult<DirectoryHandle> HostPathMap::openByComponents(const std::string& path) {
  HostResult<DirectoryHandle> at = withFreeHandle(
      [&] { return host_.files.openDirectory(kWholePath, path[0] == '/' ? "/" : "."); });
  for (std::size_t start = 0; at.ok() && start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      const std::string part = path.substr(start, end - start);
      HostResult<DirectoryHandle> next =
          withFreeHandle([&] { return host_.files.openDirectory(at.value, part); });
      host_.files.closeDirectory(at.value);
      at = next;
    }
    start = end + 1;
  }
  return at;
}

void HostPathMap::releaseHandle(Directory& directory) {
  host_.files.closeDirectory(directory.handle);
  directory.handle = kNoHandle;
  std::erase(held_, &directory);
}

// Every handle kept is given back, and from now on half as many are kept.
bool HostPathMap::giveWay() {
  if (held_.empty()) return false;
  handleCap_ = static_cast<int>(held_.size() / 2);
  while (!held_.empty()) releaseHandle(*held_.back());
  return true;
}

void HostPathMap::keepListing(Directory& directory, Listing listing) {
  listing.index();
  if (listedBytes_ + listing.bytes() > kListingBudget) {
    for (auto& [key, remembered] : directories_) remembered.listing.reset();
    listedBytes_ = 0;
  }
  listedBytes_ += listing.bytes();
  directory.listing = std::move(listing);
}

// A run through very many directories starts afresh, so the remembered
// directories stay small.
void HostPathMap::forgetWhenTooMany() {
  if (directories_.size() < kMostDirectories) return;
  while (!held_.empty()) releaseHandle(*held_.back());
  directories_.clear();
  listedBytes_ = 0;
}

}  // namespace kelpod3
