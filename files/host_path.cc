#include "files/host_path.h"

#include <algorithm>
#include <utility>

#include "files/dos_form.h"
#include "files/long_path.h"

namespace kelpod3 {

namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// Calls `use` with each component of a path after its drive; empty ones
// (doubled or trailing separators) name nothing and are left out.
template <typename Use>
void forEachComponent(std::string_view path, Use use) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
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
const std::string& belowPath(std::string_view above, std::string_view below, std::string& path) {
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

HostPathMap::HostPathMap(Host& host, const Drives& drives)
    : host_(host), drives_(drives), handles_(host.files), directories_(handles_) {
  rememberWorkingDirectory();
}

HostPathMap::~HostPathMap() {
  handles_.releaseAll();
}

// C:'s current directory is the host's working directory itself, remembered
// from the start: a name in or below it is found from there, never by a walk
// from C:'s root that a directory above, which may be entered but not
// listed, could stop. A relative name starts with the current directory as
// it stands; an absolute name typed with it as its start has the 8.3 rule's
// dots in its long components: both are keys of the working directory.
void HostPathMap::rememberWorkingDirectory() {
  const std::string& working = drives_.workingDirectory();
  const char drive = drives_.currentDrive();
  if (working.empty() || !drives_.exists(drive)) return;
  const std::string current = drives_.currentDirectory(drive);
  if (current == "\\") return;  // the drive's root, found as every root is
  workingKeys_ = {std::string{drive, ':'} + current, std::string{drive, ':'}};
  forEachComponent(current, [&](std::string_view component) {
    workingKeys_[1] += '\\';
    appendDosForm(workingKeys_[1], component);
  });
  if (workingKeys_[1] == workingKeys_[0]) workingKeys_.pop_back();
  workingDepth_ = static_cast<std::size_t>(std::count(current.begin(), current.end(), '\\'));
  for (const std::string& key : workingKeys_) {
    Directory& directory = directories_.add(key);
    directory.hostPath = working;
    directory.working = true;
  }
}

void HostPathMap::forgetWhenTooMany() {
  if (!directories_.forgetWhenTooMany()) return;
  lastAbove_ = nullptr;
  rememberWorkingDirectory();
}

template <typename Call>
auto HostPathMap::anchored(Directory& directory, const std::string& below, Call call) {
  const auto attempt = [&] { return call(anchorOf(directory, below)); };
  auto result = handles_.withFreeHandle(attempt);
  if (statusOf(result) == HostStatus::NameTooLong &&
      directory.slot.handle == HandleCache::kNoHandle && holdHandle(directory)) {
    result = handles_.withFreeHandle(attempt);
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
  const std::optional<Listing> listing =
      listAfresh(above, std::string(place->holder), place->holderUnverified);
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
  Directory* found = directories_.find(target.directoryKey);
  if (!found || target.kind == HostPathKind::NoDirectory) {
    return handles_.withFreeHandle([&] { return call(Anchor{kWholePath, target.path}); });
  }
  Directory& directory = *found;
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

PathInfo HostPathMap::pathInfo(const HostPath& target) {
  Directory* found = directories_.find(target.directoryKey);
  if (!found || target.kind == HostPathKind::NoDirectory) {
    return host_.files.pathInfo(kWholePath, target.path);
  }
  holdHandle(*found);
  const Anchor at = anchorOf(*found, target.name);
  return host_.files.pathInfo(at.base, at.path);
}

void HostPathMap::noteCreated() {
  directories_.forgetListings();
}

// The remembered directory of the first `depth` components, found through
// the listing of its parent when it is not remembered yet.
Directory* HostPathMap::directoryOf(char drive, const std::vector<std::string_view>& parts,
                                    std::size_t depth) {
  keyOf(drive, parts, depth, key_);
  if (Directory* found = directories_.find(key_)) return found;
  std::string key = key_;
  if (depth == 0) {
    Directory& root = directories_.add(std::move(key));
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
  Directory& made = directories_.add(std::move(key));
  made.hostPath = childPath(parent->hostPath, *name);
  made.parent = parent;
  made.hostName = *name;
  made.unverified = !listing->listable();
  return &made;
}

std::optional<HostPathMap::Place> HostPathMap::placeOf(std::string_view fullName) {
  walkFailure_ = HostStatus::NoSuchDirectory;
  if (std::optional<Place> place = placeBelowLastAbove(fullName)) return place;
  if (fullName.size() < 2 || !drives_.exists(fullName[0])) return std::nullopt;
  splitComponents(fullName.substr(2), parts_);
  const std::vector<std::string_view>& parts = parts_;
  if (parts.empty()) return std::nullopt;
  const std::size_t count = parts.size();
  if (count - 1 == workingDepth_ && count >= 2) {
    keyOf(fullName[0], parts, count - 1, key_);
    if (std::find(workingKeys_.begin(), workingKeys_.end(), key_) != workingKeys_.end()) {
      return Place{directories_.find(key_), {}, parts.back()};
    }
  }
  Directory* above = directoryOf(fullName[0], parts, count < 2 ? 0 : count - 2);
  if (!above) return std::nullopt;
  Place place{above, {}, parts.back()};
  if (count < 2) return place;
  lastAbove_ = above;
  lastAboveText_.assign(
      fullName.substr(0, static_cast<std::size_t>(parts[count - 2].data() - fullName.data())));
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

// A name two components below the directory placed last, written as the
// name placed last wrote it up to there, needs no walk through the
// directories above: the holder is found in that directory's kept listing.
// Nullopt for any other name, and whenever the holder is not found so (the
// whole walk then tells why).
std::optional<HostPathMap::Place> HostPathMap::placeBelowLastAbove(std::string_view fullName) {
  if (!lastAbove_ || !fullName.starts_with(lastAboveText_)) return std::nullopt;
  const std::string_view rest = fullName.substr(lastAboveText_.size());
  const auto separator = std::find_if(rest.begin(), rest.end(), isSeparator);
  if (separator == rest.begin() || separator == rest.end() || separator + 1 == rest.end() ||
      std::find_if(separator + 1, rest.end(), isSeparator) != rest.end()) {
    return std::nullopt;
  }
  const auto holderLength = static_cast<std::size_t>(separator - rest.begin());
  const std::string_view component = rest.substr(holderLength + 1);
  const Listing* listing = listingOf(*lastAbove_);
  if (!listing || !listing->listable()) return std::nullopt;
  const std::string* holder = listing->find(rest.substr(0, holderLength));
  if (!holder) return std::nullopt;
  return Place{lastAbove_, *holder, component};
}

const Listing* HostPathMap::listingOf(Directory& directory) {
  if (!directory.listing) {
    std::optional<Listing> listing = listAfresh(directory, {}, directory.unverified);
    if (!listing) return nullptr;
    directory.unverified = false;
    directories_.keepListing(directory, std::move(*listing));
  }
  return &*directory.listing;
}

// A directory that refuses its listing can still be searched by exact names
// (a listing that is not listable); one that is missing or no directory
// answers NoSuchDirectory, but AccessDenied when it was taken by its exact
// name unlisted and is not there; any other failure is the host's and
// answers nothing.
std::optional<Listing> HostPathMap::listAfresh(Directory& directory, const std::string& below,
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
  if (directory.slot.handle != HandleCache::kNoHandle) {
    return {handles_.use(directory.slot), below.empty() ? kItself : below};
  }
  std::string path = below;
  Directory* top = &directory;
  for (; top->parent; top = top->parent) {
    path = belowPath(top->hostName, path, anchorRoom_);  // now below top->parent
    if (Directory* up = top->parent; up->slot.handle != HandleCache::kNoHandle) {
      return {handles_.use(up->slot), anchorRoom_};
    }
  }
  if (top->working) {
    anchorRoom_ = path.empty() ? kItself : path;
    return {kWholePath, anchorRoom_};
  }
  anchorRoom_ = below.empty() ? directory.hostPath : childPath(directory.hostPath, below);
  return {kWholePath, anchorRoom_};
}

// Gives `directory` a handle unless it has one; the least recently used one
// beyond the cap is given back. False when it has none.
bool HostPathMap::holdHandle(Directory& directory) {
  if (directory.slot.handle != HandleCache::kNoHandle) return true;
  if (!handles_.keepsAny()) return false;
  HostResult<DirectoryHandle> opened =
      directory.parent
          ? anchored(*directory.parent, directory.hostName,
                     [&](const Anchor& at) { return host_.files.openDirectory(at.base, at.path); })
          : handles_.withFreeHandle([&] {
              return host_.files.openDirectory(kWholePath,
                                               directory.working ? kItself : directory.hostPath);
            });
  if (!directory.parent && opened.status == HostStatus::NameTooLong) {
    opened = handles_.withFreeHandle(
        [&] { return openDirectoryByComponents(host_.files, directory.hostPath); });
  }
  if (!opened.ok()) return false;
  handles_.keep(directory.slot, opened.value);
  return true;
}

}  // namespace kelpod3
