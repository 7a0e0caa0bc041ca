/*
 * Keeps a file tree in memory and answers file and directory calls on it with the statuses a
 * kernel would give. entries_ maps each absolute path to a node or, for a symbolic link, to a
 * target; open files share the node, while directory handles keep only a path. A test builds the
 * tree first, and a mistake there throws; the host calls return a HostStatus instead. A call joins
 * its path to the base directory with fromBase, walks it with resolve, then checks the node's
 * flags. One mutex guards the tree, the handles and the call log, and helpers such as resolve,
 * addEntry and fromBase expect it to be held.
 */
#include "fake/fake_file_system.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace kelpod3 {

namespace {

// One lookup follows up to 40 links and fails on the 41st, which is how a cycle of links ends.
constexpr int kMaxLinks = 40;
// handleFree counts the numbers below this one as taken, so they use up part of maxHandles.
constexpr FileHandle kFirstHandle = 3;

// Drops the empty parts that leading, doubled or trailing slashes make, so "/a//b/" gives a and b;
// "." and ".." stay in as ordinary parts.
std::deque<std::string> components(const std::string& path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

template <typename Parts>
std::string joinPath(const Parts& parts) {
  if (parts.empty()) return "/";
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path;
}

// Gives the form of the keys in entries_: "a//b/" becomes "/a/b". It does not resolve "." or "..",
// nor does it follow links.
std::string normalPath(const std::string& path) {
  return joinPath(components(path));
}

// Expects a normal path that starts with a slash: the parent of "/a/b" is "/a", and that of "/a"
// is "/".
std::string parentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void badSetup(const std::string& what, const std::string& path) {
  throw std::logic_error("FakeFileSystem: " + what + ": " + path);
}

}  // namespace

FakeFileSystem::FakeFileSystem(FakeSignals& signals) : signals_(signals) {
  // The root has to exist from the start: resolve and makeDirectories look it up with at, which
  // throws for a missing key.
  entries_["/"].node = newNode(NodeKind::Directory);
}

// Walks the path component by component as a kernel does: "." and ".." are
// taken physically, links are followed (the last one only when asked), and a
// failure while following the last component's link counts as that name missing.
FakeFileSystem::Resolution FakeFileSystem::resolve(const std::string& path, bool followLast) const {
  std::deque<std::string> pending =
      components(path.starts_with('/') ? path : currentDirectory_ + "/" + path);
  std::vector<std::string> done;
  bool throughLastLink = false;
  int links = 0;
  auto failure = [&](HostStatus onTheWay) {
    return Resolution{throughLastLink ? HostStatus::NotFound : onTheWay, {}, {}};
  };
  while (!pending.empty()) {
    std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      // Links before this point are already replaced by their targets, so this leaves the target's
      // directory, not the link's. At the root it stays there.
      if (!done.empty()) done.pop_back();
      continue;
    }
    done.push_back(std::move(name));
    // A trailing "." still counts as pending, so in "x/." the x is not last: it must exist and be
    // a directory.
    bool last = pending.empty();
    auto found = entries_.find(joinPath(done));
    if (found == entries_.end()) {
      // Ok without a node means that only the last name is missing; createFile relies on this and
      // takes the returned path as the place for the new entry.
      if (last) return Resolution{HostStatus::Ok, joinPath(done), {}};
      return failure(HostStatus::NotFound);
    }
    const Entry& entry = found->second;
    if (!entry.node) {
      if (last && !followLast) return Resolution{HostStatus::Ok, joinPath(done), {}};
      // Stays set once the last link is entered, because the parts of its target go into pending
      // and make it look as if the walk were midway again.
      throughLastLink = throughLastLink || last;
      if (++links > kMaxLinks) return failure(HostStatus::NoSuchDirectory);
      // The link's name gives way to its target: for "/a/l/x" with l pointing to "t/u", done goes
      // back to a, pending becomes t, u, x, and the walk goes on to "/a/t/u/x". An absolute target
      // starts again from the root.
      done.pop_back();
      if (entry.linkTarget.starts_with('/')) done.clear();
      std::deque<std::string> target = components(entry.linkTarget);
      pending.insert(pending.begin(), target.begin(), target.end());
      continue;
    }
    if (!last && entry.node->kind != NodeKind::Directory) {
      return failure(HostStatus::NoSuchDirectory);
    }
  }
  std::string canonical = joinPath(done);
  // The lookup cannot fail, since each part left in done was found in entries_ on the way, and an
  // empty done names the root.
  return Resolution{HostStatus::Ok, canonical, entries_.at(canonical).node};
}

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::newNode(NodeKind kind) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  // The id belongs to the node and not to the path, so hard links to one file report the same id.
  node->id = FileId{1, nextInode_++};
  return node;
}

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::makeDirectories(const std::string& path) {
  std::shared_ptr<Node> node = entries_.at("/").node;
  std::vector<std::string> done;
  for (std::string& part : components(path)) {
    done.push_back(std::move(part));
    Entry& entry = entries_[joinPath(done)];
    // An entry with neither node nor target was just made by the lookup above and becomes a
    // directory. Links are not followed here: one on the way is a setup error, as a file is.
    if (!entry.node && entry.linkTarget.empty()) entry.node = newNode(NodeKind::Directory);
    if (!entry.node || entry.node->kind != NodeKind::Directory) badSetup("not a directory", path);
    node = entry.node;
  }
  return node;
}

// Returns the existing entry, or an empty one that the caller must fill at once, because resolve
// takes an entry without a node for a link.
FakeFileSystem::Entry& FakeFileSystem::addEntry(const std::string& path) {
  std::string normal = normalPath(path);
  if (normal == "/") badSetup("cannot replace the root", path);
  makeDirectories(parentOf(normal));
  return entries_[normal];
}

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::nodeAt(const std::string& path) const {
  std::shared_ptr<Node> node = resolve(path, true).node;
  if (!node) badSetup("no such file", path);
  return node;
}

void FakeFileSystem::addDirectory(const std::string& path) {
  std::lock_guard lock(mutex_);
  makeDirectories(path);
}

void FakeFileSystem::addFile(const std::string& path, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  Entry& entry = addEntry(path);
  // A file already there keeps its node, so its flags, id, hard links and open handles stay and
  // see the new bytes. Anything else gives way to a new node.
  if (!entry.node || entry.node->kind != NodeKind::File) entry = Entry{newNode(NodeKind::File), {}};
  entry.node->bytes = bytes;
}

void FakeFileSystem::addCharacterDevice(const std::string& path, const std::string& input) {
  std::lock_guard lock(mutex_);
  Entry& entry = addEntry(path);
  entry = Entry{newNode(NodeKind::CharacterDevice), {}};
  entry.node->bytes = input;
}

void FakeFileSystem::addHardLink(const std::string& existing, const std::string& newPath) {
  std::lock_guard lock(mutex_);
  // Looked up before addEntry, so that a missing source throws before any directory is made for
  // the new path.
  std::shared_ptr<Node> node = nodeAt(existing);
  addEntry(newPath) = Entry{node, {}};
}

void FakeFileSystem::addSymlink(const std::string& path, const std::string& target) {
  std::lock_guard lock(mutex_);
  // The target is kept as text and is not checked, so it may dangle; each lookup resolves it
  // afresh, from the link's own directory when it is relative.
  addEntry(path) = Entry{{}, target};
}

void FakeFileSystem::remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::string normal = normalPath(path);
  // The slash limits the match to what lies inside: removing "/a" takes "/a/b" along but leaves
  // "/ab". Files already open keep their node and stay usable.
  std::string inside = normal + "/";
  std::erase_if(entries_, [&](const auto& item) {
    return item.first == normal || item.first.starts_with(inside);
  });
}

std::optional<std::string> FakeFileSystem::contents(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::shared_ptr<Node> node = resolve(path, true).node;
  if (!node || node->kind == NodeKind::Directory) return std::nullopt;
  return node->bytes;
}

bool FakeFileSystem::exists(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return resolve(path, true).node != nullptr;
}

void FakeFileSystem::setReadOnly(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Refuses opens for writing and, on a directory, the creation of files in it. The flag is
  // checked at those calls, so a handle opened earlier can still write.
  nodeAt(path)->readOnly = true;
}

void FakeFileSystem::setUnreadable(const std::string& path) {
  std::lock_guard lock(mutex_);
  nodeAt(path)->unreadable = true;
}

void FakeFileSystem::setLockedByOther(const std::string& path) {
  std::lock_guard lock(mutex_);
  nodeAt(path)->locked = true;
}

void FakeFileSystem::setStalled(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Checked at each read and write and not at the open, so it also takes effect on handles that
  // are already open.
  nodeAt(path)->stalled = true;
}

// Takes the mutex itself and lets it go before returning, so callers must not hold it. An unknown
// handle counts as not stalled, and the read or write then reports it as Other.
bool FakeFileSystem::stalled(FileHandle file) const {
  std::lock_guard lock(mutex_);
  const auto found = handles_.find(file);
  return found != handles_.end() && found->second.node->stalled;
}

int FakeFileSystem::CallLog::listingsOf(const std::string& path) const {
  const auto found = listings.find(path);
  return found == listings.end() ? 0 : found->second;
}

int FakeFileSystem::CallLog::totalListings() const {
  int total = 0;
  for (const auto& [path, count] : listings) total += count;
  return total;
}

FakeFileSystem::CallLog FakeFileSystem::callLog() const {
  std::lock_guard lock(mutex_);
  return log_;
}

int FakeFileSystem::openHandleCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(handles_.size());
}

int FakeFileSystem::openDirectoryCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(directories_.size());
}

std::vector<FileHandle> FakeFileSystem::openHandles() const {
  std::lock_guard lock(mutex_);
  std::vector<FileHandle> open;
  for (const auto& [handle, file] : handles_) open.push_back(handle);
  return open;
}

std::optional<std::string> FakeFileSystem::handlePath(FileHandle file) const {
  std::lock_guard lock(mutex_);
  auto found = handles_.find(file);
  if (found == handles_.end()) return std::nullopt;
  return found->second.path;
}

void FakeFileSystem::setCurrentDirectory(const std::string& path) {
  std::lock_guard lock(mutex_);
  currentDirectory_ = path;
}

std::optional<std::string> FakeFileSystem::fromBase(DirectoryHandle base,
                                                    const std::string& path) const {
  if (base == kWholePath) return path;
  auto found = directories_.find(base);
  if (found == directories_.end()) return std::nullopt;
  // Even a path with a leading slash lands below the base: "/x" from a handle on "/d" becomes
  // "/d/x".
  return normalPath(found->second + "/" + path);
}

// Absolute, without "." components; ".." is left as it is named.
std::string FakeFileSystem::loggedPath(DirectoryHandle base, const std::string& path) const {
  // With an unknown handle the path is logged as it was given, so that the failed call still shows
  // up in the log.
  const std::string full = fromBase(base, path).value_or(path);
  std::deque<std::string> parts =
      components(full.starts_with('/') ? full : currentDirectory_ + "/" + full);
  std::erase(parts, ".");
  return joinPath(parts);
}

bool FakeFileSystem::tooLong(const std::string& path) const {
  // Measures the path as the caller gave it, before the base or the current directory is put in
  // front. A length equal to the limit passes.
  if (path.size() > longestPath) return true;
  const std::deque<std::string> parts = components(path);
  return std::any_of(parts.begin(), parts.end(),
                     [&](const std::string& part) { return part.size() > longestName; });
}

bool FakeFileSystem::handleFree() const {
  // Files and directories draw on one limit: with maxHandles at 10, seven can be open together, as
  // 7 + 3 is no longer below 10.
  return static_cast<int>(handles_.size() + directories_.size()) + kFirstHandle < maxHandles;
}

FileHandle FakeFileSystem::freeHandle() const {
  // Picks the lowest free number across both tables, so a closed handle's number is soon given out
  // again.
  FileHandle handle = kFirstHandle;
  while (handles_.contains(handle) || directories_.contains(handle)) ++handle;
  return handle;
}

// As a kernel reports it for a read: a missing directory on the way is
// NotFound like a missing file.
HostResult<OpenedFile> FakeFileSystem::openForReading(DirectoryHandle base,
                                                      const std::string& path) {
  return open(base, path, false);
}

HostResult<OpenedFile> FakeFileSystem::openForWriting(DirectoryHandle base,
                                                      const std::string& path) {
  return open(base, path, true);
}

HostResult<OpenedFile> FakeFileSystem::open(DirectoryHandle base, const std::string& path,
                                            bool writing) {
  std::lock_guard lock(mutex_);
  // Counted before any check, so refused opens are in the log too.
  if (!writing) ++(base == kWholePath ? log_.readingOpensByWholePath : log_.readingOpensFromHandle);
  if (tooLong(path)) return {HostStatus::NameTooLong};
  const std::optional<std::string> full = fromBase(base, path);
  if (!full) return {HostStatus::Other};
  if (!handleFree()) return {HostStatus::TooManyOpen};
  Resolution found = resolve(*full, true);
  if (!found.node) {
    // Opening for writing does not create a file: a missing name is NotFound either way, and
    // createFile has to come first. With "/a" missing, "/a/b" gives NotFound for reading but
    // NoSuchDirectory for writing.
    if (found.status == HostStatus::Ok) return {HostStatus::NotFound};
    return {writing && found.status == HostStatus::NotFound ? HostStatus::NoSuchDirectory
                                                            : found.status};
  }
  const Node& node = *found.node;
  if (node.kind == NodeKind::Directory) return {HostStatus::IsDirectory};
  if (writing ? node.readOnly : node.unreadable) return {HostStatus::AccessDenied};
  if (node.locked) return {HostStatus::Locked};
  const bool stream = node.kind == NodeKind::CharacterDevice;
  const FileHandle handle = newHandle(*full, found.node, writing);
  return {HostStatus::Ok,
          OpenedFile{handle, node.id, stream ? FileKind::Stream : FileKind::Ordinary,
                     stream ? 0 : static_cast<std::int64_t>(node.bytes.size())}};
}

FileHandle FakeFileSystem::newHandle(const std::string& path, std::shared_ptr<Node> node,
                                     bool writing) {
  const FileHandle handle = freeHandle();
  // The position starts at 0 and existing bytes are left alone; only truncateFile clears them. The
  // shared node keeps the file alive after its path is removed.
  handles_[handle] = OpenFile{path, std::move(node), writing, 0};
  return handle;
}

// The pointer is good only while the mutex is held, since closeFile on another thread may erase
// the entry.
FakeFileSystem::OpenFile* FakeFileSystem::openFile(FileHandle file) {
  auto found = handles_.find(file);
  return found == handles_.end() ? nullptr : &found->second;
}

HostStatus FakeFileSystem::createFile(DirectoryHandle base, const std::string& path) {
  std::lock_guard lock(mutex_);
  if (tooLong(path)) return HostStatus::NameTooLong;
  // Needs a free handle although it keeps none once the file is made.
  if (!handleFree()) return HostStatus::TooManyOpen;
  const std::optional<std::string> full = fromBase(base, path);
  if (!full) return HostStatus::Other;
  // The last link is not followed, so a link under this name gives Exists even when its target is
  // missing.
  Resolution found = resolve(*full, false);
  if (found.status == HostStatus::NotFound) return HostStatus::NoSuchDirectory;
  if (found.status != HostStatus::Ok) return found.status;
  if (entries_.contains(found.path)) return HostStatus::Exists;
  if (entries_.at(parentOf(found.path)).node->readOnly) return HostStatus::AccessDenied;
  entries_[found.path] = Entry{newNode(NodeKind::File), {}};
  return HostStatus::Ok;
}

HostResult<std::size_t> FakeFileSystem::readFile(FileHandle file, char* buffer, std::size_t size,
                                                 StreamWait& wait) {
  // Asked before the mutex is taken, so that other file calls can go on while this one is stalled.
  if (stalled(file)) return {signals_.stalledWaitEnd(wait)};
  std::lock_guard lock(mutex_);
  OpenFile* open = openFile(file);
  if (!open || open->writing) return {HostStatus::Other};
  ++log_.reads;
  const std::string& bytes = open->node->bytes;
  // With 10 bytes and the position at 8, a read of 4 gives 2, and the next gives 0 with Ok, which
  // is the end of the file. Comparing first keeps the unsigned subtraction from wrapping when
  // another handle has truncated the file.
  std::size_t count =
      open->position < bytes.size() ? std::min(size, bytes.size() - open->position) : 0;
  std::copy_n(bytes.data() + open->position, count, buffer);
  open->position += count;
  return {HostStatus::Ok, count};
}

HostResult<std::size_t> FakeFileSystem::writeFile(FileHandle file, const char* data,
                                                  std::size_t size, StreamWait& wait) {
  if (stalled(file)) return {signals_.stalledWaitEnd(wait)};
  std::lock_guard lock(mutex_);
  OpenFile* open = openFile(file);
  if (!open || !open->writing) return {HostStatus::Other};
  log_.writeSizes.push_back(size);
  std::string& bytes = open->node->bytes;
  // Grows the file but never shortens it. If it was truncated while the position stood at 5,
  // writing 3 bytes makes it 8 long, the first five being zero.
  if (bytes.size() < open->position + size) bytes.resize(open->position + size);
  std::copy_n(data, size, bytes.begin() + static_cast<std::ptrdiff_t>(open->position));
  open->position += size;
  return {HostStatus::Ok, size};
}

HostStatus FakeFileSystem::truncateFile(FileHandle file) {
  std::lock_guard lock(mutex_);
  OpenFile* open = openFile(file);
  if (!open || !open->writing) return HostStatus::Other;
  ++log_.truncations;
  // The position of each open handle stays where it was, and a device keeps its bytes although the
  // call counts as a truncation.
  if (open->node->kind == NodeKind::File) open->node->bytes.clear();
  return HostStatus::Ok;
}

HostResult<std::int64_t> FakeFileSystem::fileSize(FileHandle file) {
  std::lock_guard lock(mutex_);
  OpenFile* open = openFile(file);
  if (!open) return {HostStatus::Other};
  if (open->node->kind != NodeKind::File) return {HostStatus::Ok, 0};
  return {HostStatus::Ok, static_cast<std::int64_t>(open->node->bytes.size())};
}

HostStatus FakeFileSystem::closeFile(FileHandle file) {
  std::lock_guard lock(mutex_);
  if (handles_.erase(file) == 0) return HostStatus::Other;
  return HostStatus::Ok;
}

PathInfo FakeFileSystem::pathInfo(DirectoryHandle base, const std::string& path) {
  std::lock_guard lock(mutex_);
  const std::optional<std::string> full = fromBase(base, path);
  // Every failure gives the same default PathInfo, so the caller cannot tell a missing path from
  // one that is too long or has a bad base.
  if (!full || tooLong(path)) return PathInfo{};
  std::shared_ptr<Node> node = resolve(*full, true).node;
  if (!node) return PathInfo{};
  switch (node->kind) {
    case NodeKind::File:
      return PathInfo{PathKind::File, node->id};
    case NodeKind::Directory:
      return PathInfo{PathKind::Directory, node->id};
    case NodeKind::CharacterDevice:
      break;
  }
  return PathInfo{PathKind::Other, node->id};
}

FakeFileSystem::Resolution FakeFileSystem::directoryAt(DirectoryHandle base,
                                                       const std::string& path) const {
  if (tooLong(path)) return {HostStatus::NameTooLong, {}, {}};
  const std::optional<std::string> full = fromBase(base, path);
  if (!full) return {HostStatus::Other, {}, {}};
  Resolution found = resolve(*full, true);
  if (found.status != HostStatus::Ok) return found;
  // Turns an Ok without a node into a failure, so callers may use the node whenever the status is
  // Ok.
  if (!found.node) return {HostStatus::NotFound, {}, {}};
  if (found.node->kind != NodeKind::Directory) return {HostStatus::NoSuchDirectory, {}, {}};
  return found;
}

HostResult<DirectoryHandle> FakeFileSystem::openDirectory(DirectoryHandle base,
                                                          const std::string& path) {
  std::lock_guard lock(mutex_);
  log_.directoryOpens.push_back(loggedPath(base, path));
  const Resolution found = directoryAt(base, path);
  if (found.status != HostStatus::Ok) return {found.status};
  if (!handleFree()) return {HostStatus::TooManyOpen};
  const DirectoryHandle handle = freeHandle();
  // Keeps the path with its links resolved, so changing a link later does not move the handle. As
  // it is a path and not a node, a directory removed and added again is found through the same
  // handle.
  directories_[handle] = found.path;
  return {HostStatus::Ok, handle};
}

void FakeFileSystem::closeDirectory(DirectoryHandle directory) {
  std::lock_guard lock(mutex_);
  directories_.erase(directory);
}

// A listing holds a handle while it is taken, so it needs a free one.
HostResult<std::vector<std::string>> FakeFileSystem::listDirectory(DirectoryHandle base,
                                                                   const std::string& path) {
  std::lock_guard lock(mutex_);
  ++log_.listings[loggedPath(base, path)];
  const Resolution found = directoryAt(base, path);
  if (found.status != HostStatus::Ok) return {found.status};
  if (!handleFree()) return {HostStatus::TooManyOpen};
  if (found.node->unreadable) return {HostStatus::AccessDenied};
  // The root already ends in a slash; adding another would match no key.
  std::string prefix = found.path == "/" ? "/" : found.path + "/";
  std::vector<std::string> names;
  for (auto entry = entries_.lower_bound(prefix);
       entry != entries_.end() && entry->first.starts_with(prefix); ++entry) {
    std::string name = entry->first.substr(prefix.size());
    // The scan also meets deeper entries: for "/a", the key "/a/b/c" leaves "b/c" and is skipped,
    // while "/a/b" gives b. For the root, its own key leaves an empty name.
    if (!name.empty() && name.find('/') == std::string::npos) names.push_back(std::move(name));
  }
  return {HostStatus::Ok, std::move(names)};
}

int FakeFileSystem::handleLimit() {
  std::lock_guard lock(mutex_);
  return maxHandles;
}

// A working directory that was removed after it was set is gone.
HostResult<std::string> FakeFileSystem::currentDirectory() {
  std::lock_guard lock(mutex_);
  const Resolution found = resolve(currentDirectory_, true);
  if (!found.node || found.node->kind != NodeKind::Directory) return {HostStatus::NotFound};
  // Gives the path as it was set, with links in it unresolved; the lookup above only checks that
  // it still leads to a directory.
  return {HostStatus::Ok, currentDirectory_};
}

}  // namespace kelpod3
