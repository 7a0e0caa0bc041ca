#include "host/fake_host.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace kelpod3 {

namespace {

constexpr int kMaxLinks = 40;
constexpr FileHandle kFirstHandle = 3;
constexpr std::int64_t kMicrosPerMilli = 1000;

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

std::string normalPath(const std::string& path) {
  return joinPath(components(path));
}

std::string parentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Counts a call against the fault; true when the fault strikes this call.
bool strikes(FakeHost::Fault& fault) {
  if (fault.status == HostStatus::Ok) return false;
  if (fault.after > 0) {
    --fault.after;
    return false;
  }
  return true;
}

[[noreturn]] void badSetup(const std::string& what, const std::string& path) {
  throw std::logic_error("FakeHost: " + what + ": " + path);
}

}  // namespace

FakeHost::FakeHost() {
  entries_["/"].node = newNode(NodeKind::Directory);
}

// Walks the path component by component as a kernel does: "." and ".." are
// taken physically, links are followed (the last one only when asked), and a
// failure while following the last component's link counts as that name missing.
FakeHost::Resolution FakeHost::resolve(const std::string& path, bool followLast) const {
  std::deque<std::string> pending =
      components(path.starts_with('/') ? path : currentDirectory_ + "/" + path);
  std::vector<std::string> done;
  bool throughLastLink = false;
  int links = 0;
  auto failure = [&] {
    return Resolution{throughLastLink ? HostStatus::NotFound : HostStatus::NoSuchDirectory, {}, {}};
  };
  while (!pending.empty()) {
    std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      if (!done.empty()) done.pop_back();
      continue;
    }
    done.push_back(std::move(name));
    bool last = pending.empty();
    auto found = entries_.find(joinPath(done));
    if (found == entries_.end()) {
      if (last) return Resolution{HostStatus::Ok, joinPath(done), {}};
      return failure();
    }
    const Entry& entry = found->second;
    if (!entry.node) {
      if (last && !followLast) return Resolution{HostStatus::Ok, joinPath(done), {}};
      throughLastLink = throughLastLink || last;
      if (++links > kMaxLinks) return failure();
      done.pop_back();
      if (entry.linkTarget.starts_with('/')) done.clear();
      std::deque<std::string> target = components(entry.linkTarget);
      pending.insert(pending.begin(), target.begin(), target.end());
      continue;
    }
    if (!last && entry.node->kind != NodeKind::Directory) return failure();
  }
  std::string canonical = joinPath(done);
  return Resolution{HostStatus::Ok, canonical, entries_.at(canonical).node};
}

std::shared_ptr<FakeHost::Node> FakeHost::newNode(NodeKind kind) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->id = FileId{1, nextInode_++};
  return node;
}

std::shared_ptr<FakeHost::Node> FakeHost::makeDirectories(const std::string& path) {
  std::shared_ptr<Node> node = entries_.at("/").node;
  std::vector<std::string> done;
  for (std::string& part : components(path)) {
    done.push_back(std::move(part));
    Entry& entry = entries_[joinPath(done)];
    if (!entry.node && entry.linkTarget.empty()) entry.node = newNode(NodeKind::Directory);
    if (!entry.node || entry.node->kind != NodeKind::Directory) badSetup("not a directory", path);
    node = entry.node;
  }
  return node;
}

FakeHost::Entry& FakeHost::addEntry(const std::string& path) {
  std::string normal = normalPath(path);
  if (normal == "/") badSetup("cannot replace the root", path);
  makeDirectories(parentOf(normal));
  return entries_[normal];
}

std::shared_ptr<FakeHost::Node> FakeHost::nodeAt(const std::string& path) const {
  std::shared_ptr<Node> node = resolve(path, true).node;
  if (!node) badSetup("no such file", path);
  return node;
}

void FakeHost::addDirectory(const std::string& path) {
  std::lock_guard lock(mutex_);
  makeDirectories(path);
}

void FakeHost::addFile(const std::string& path, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  Entry& entry = addEntry(path);
  if (!entry.node || entry.node->kind != NodeKind::File) entry = Entry{newNode(NodeKind::File), {}};
  entry.node->bytes = bytes;
}

void FakeHost::addCharacterDevice(const std::string& path, const std::string& input) {
  std::lock_guard lock(mutex_);
  Entry& entry = addEntry(path);
  entry = Entry{newNode(NodeKind::CharacterDevice), {}};
  entry.node->bytes = input;
}

void FakeHost::addHardLink(const std::string& existing, const std::string& newPath) {
  std::lock_guard lock(mutex_);
  std::shared_ptr<Node> node = nodeAt(existing);
  addEntry(newPath) = Entry{node, {}};
}

void FakeHost::addSymlink(const std::string& path, const std::string& target) {
  std::lock_guard lock(mutex_);
  addEntry(path) = Entry{{}, target};
}

void FakeHost::remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::string normal = normalPath(path);
  std::string inside = normal + "/";
  std::erase_if(entries_, [&](const auto& item) {
    return item.first == normal || item.first.starts_with(inside);
  });
}

std::optional<std::string> FakeHost::contents(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::shared_ptr<Node> node = resolve(path, true).node;
  if (!node || node->kind == NodeKind::Directory) return std::nullopt;
  return node->bytes;
}

bool FakeHost::exists(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return resolve(path, true).node != nullptr;
}

void FakeHost::setReadOnly(const std::string& path) {
  std::lock_guard lock(mutex_);
  nodeAt(path)->readOnly = true;
}

void FakeHost::setUnreadable(const std::string& path) {
  std::lock_guard lock(mutex_);
  nodeAt(path)->unreadable = true;
}

void FakeHost::setLockedByOther(const std::string& path) {
  std::lock_guard lock(mutex_);
  nodeAt(path)->locked = true;
}

FakeHost::CallLog FakeHost::callLog() const {
  std::lock_guard lock(mutex_);
  return log_;
}

int FakeHost::openHandleCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(handles_.size());
}

std::vector<FileHandle> FakeHost::openHandles() const {
  std::lock_guard lock(mutex_);
  std::vector<FileHandle> open;
  for (const auto& [handle, file] : handles_) open.push_back(handle);
  return open;
}

std::optional<std::string> FakeHost::handlePath(FileHandle file) const {
  std::lock_guard lock(mutex_);
  auto found = handles_.find(file);
  if (found == handles_.end()) return std::nullopt;
  return found->second.path;
}

void FakeHost::setCurrentDirectory(const std::string& path) {
  std::lock_guard lock(mutex_);
  currentDirectory_ = path;
}

void FakeHost::setEnvironment(const std::string& name, const std::string& value) {
  std::lock_guard lock(mutex_);
  environment_[name] = value;
}

void FakeHost::setTerminal(StdStream stream, bool terminal) {
  std::lock_guard lock(mutex_);
  (stream == StdStream::Input ? inputTerminal_ : outputTerminal_) = terminal;
}

void FakeHost::setTerminalSize(TerminalSize size) {
  std::lock_guard lock(mutex_);
  terminalSize_ = size;
}

void FakeHost::setUtf8Locale(bool utf8) {
  std::lock_guard lock(mutex_);
  utf8_ = utf8;
}

std::string FakeHost::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

std::string FakeHost::errorOutput() const {
  std::lock_guard lock(mutex_);
  return errorOutput_;
}

void FakeHost::clearOutput() {
  std::lock_guard lock(mutex_);
  output_.clear();
  errorOutput_.clear();
}

int FakeHost::keyModeEntries() const {
  std::lock_guard lock(mutex_);
  return keyModeEntries_;
}

int FakeHost::keyModeRestores() const {
  std::lock_guard lock(mutex_);
  return keyModeRestores_;
}

bool FakeHost::modesAsBefore() const {
  std::lock_guard lock(mutex_);
  return !inKeyMode_;
}

void FakeHost::typeKeys(const std::string& bytes) {
  {
    std::lock_guard lock(mutex_);
    keys_.insert(keys_.end(), bytes.begin(), bytes.end());
  }
  keyWait_.notify_all();
}

int FakeHost::discardCount() const {
  std::lock_guard lock(mutex_);
  return discards_;
}

void FakeHost::onReadKey(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  readKeyHook_ = std::move(hook);
}

void FakeHost::raiseSignal(int signal) {
  {
    std::lock_guard lock(mutex_);
    signals_.push_back(signal);
    wakePending_ = true;
  }
  keyWait_.notify_all();
}

bool FakeHost::signalsWatched() const {
  std::lock_guard lock(mutex_);
  return signalsWatched_;
}

void FakeHost::onTakeSignal(std::function<int()> hook) {
  std::lock_guard lock(mutex_);
  takeSignalHook_ = std::move(hook);
}

void FakeHost::advanceClock(std::int64_t micros) {
  std::lock_guard lock(mutex_);
  clockMicros_ += micros;
}

std::vector<int> FakeHost::sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

HostResult<FileHandle> FakeHost::open(const std::string& path, bool writing) {
  std::lock_guard lock(mutex_);
  if (strikes(faults.open)) return {faults.open.status};
  Resolution found = resolve(path, true);
  if (!found.node) {
    return {found.status == HostStatus::Ok ? HostStatus::NotFound : found.status};
  }
  const Node& node = *found.node;
  if (node.kind == NodeKind::Directory) return {HostStatus::IsDirectory};
  if (writing ? node.readOnly : node.unreadable) return {HostStatus::AccessDenied};
  if (node.locked) return {HostStatus::Locked};
  return {HostStatus::Ok, newHandle(path, found.node, writing)};
}

FileHandle FakeHost::newHandle(const std::string& path, std::shared_ptr<Node> node, bool writing) {
  FileHandle handle = kFirstHandle;
  while (handles_.contains(handle)) ++handle;
  handles_[handle] = OpenFile{path, std::move(node), writing, 0};
  return handle;
}

FakeHost::OpenFile* FakeHost::openFile(FileHandle file) {
  auto found = handles_.find(file);
  return found == handles_.end() ? nullptr : &found->second;
}

HostResult<FileHandle> FakeHost::openForReading(const std::string& path) {
  return open(path, false);
}

HostResult<FileHandle> FakeHost::openForWriting(const std::string& path) {
  return open(path, true);
}

HostStatus FakeHost::createFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (strikes(faults.create)) return faults.create.status;
  Resolution found = resolve(path, false);
  if (found.status != HostStatus::Ok) return found.status;
  if (entries_.contains(found.path)) return HostStatus::Other;
  if (entries_.at(parentOf(found.path)).node->readOnly) return HostStatus::AccessDenied;
  entries_[found.path] = Entry{newNode(NodeKind::File), {}};
  return HostStatus::Ok;
}

HostResult<std::size_t> FakeHost::readFile(FileHandle file, char* buffer, std::size_t size) {
  std::lock_guard lock(mutex_);
  OpenFile* open = openFile(file);
  if (!open || open->writing) return {HostStatus::Other};
  if (strikes(faults.read)) return {faults.read.status};
  ++log_.reads;
  const std::string& bytes = open->node->bytes;
  std::size_t count =
      open->position < bytes.size() ? std::min(size, bytes.size() - open->position) : 0;
  std::copy_n(bytes.data() + open->position, count, buffer);
  open->position += count;
  return {HostStatus::Ok, count};
}

HostResult<std::size_t> FakeHost::writeFile(FileHandle file, const char* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  OpenFile* open = openFile(file);
  if (!open || !open->writing) return {HostStatus::Other};
  if (strikes(faults.write)) return {faults.write.status};
  log_.writeSizes.push_back(size);
  std::size_t taken = size;
  if (faults.diskSpace) {
    taken = std::min(size, *faults.diskSpace);
    *faults.diskSpace -= taken;
  }
  std::string& bytes = open->node->bytes;
  if (bytes.size() < open->position + taken) bytes.resize(open->position + taken);
  std::copy_n(data, taken, bytes.begin() + static_cast<std::ptrdiff_t>(open->position));
  open->position += taken;
  return {HostStatus::Ok, taken};
}

HostStatus FakeHost::truncateFile(FileHandle file) {
  std::lock_guard lock(mutex_);
  OpenFile* open = openFile(file);
  if (!open || !open->writing) return HostStatus::Other;
  if (strikes(faults.truncate)) return faults.truncate.status;
  ++log_.truncations;
  if (open->node->kind == NodeKind::File) open->node->bytes.clear();
  return HostStatus::Ok;
}

HostResult<std::int64_t> FakeHost::fileSize(FileHandle file) {
  std::lock_guard lock(mutex_);
  OpenFile* open = openFile(file);
  if (!open) return {HostStatus::Other};
  if (open->node->kind != NodeKind::File) return {HostStatus::Ok, 0};
  return {HostStatus::Ok, static_cast<std::int64_t>(open->node->bytes.size())};
}

bool FakeHost::isCharacterDevice(FileHandle file) {
  std::lock_guard lock(mutex_);
  OpenFile* open = openFile(file);
  return open && open->node->kind == NodeKind::CharacterDevice;
}

FileId FakeHost::fileId(FileHandle file) {
  std::lock_guard lock(mutex_);
  OpenFile* open = openFile(file);
  return open ? open->node->id : FileId{};
}

HostStatus FakeHost::closeFile(FileHandle file) {
  std::lock_guard lock(mutex_);
  if (handles_.erase(file) == 0) return HostStatus::Other;
  if (strikes(faults.close)) return faults.close.status;
  return HostStatus::Ok;
}

PathInfo FakeHost::pathInfo(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::shared_ptr<Node> node = resolve(path, true).node;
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

HostResult<std::vector<std::string>> FakeHost::listDirectory(const std::string& path) {
  std::lock_guard lock(mutex_);
  Resolution found = resolve(path, true);
  if (!found.node) return {found.status == HostStatus::Ok ? HostStatus::NotFound : found.status};
  if (found.node->kind != NodeKind::Directory) return {HostStatus::NoSuchDirectory};
  if (found.node->unreadable) return {HostStatus::AccessDenied};
  std::string prefix = found.path == "/" ? "/" : found.path + "/";
  std::vector<std::string> names;
  for (auto entry = entries_.lower_bound(prefix);
       entry != entries_.end() && entry->first.starts_with(prefix); ++entry) {
    std::string name = entry->first.substr(prefix.size());
    if (!name.empty() && name.find('/') == std::string::npos) names.push_back(std::move(name));
  }
  return {HostStatus::Ok, std::move(names)};
}

std::string FakeHost::currentDirectory() {
  std::lock_guard lock(mutex_);
  return currentDirectory_;
}

std::optional<std::string> FakeHost::environment(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto found = environment_.find(name);
  if (found == environment_.end()) return std::nullopt;
  return found->second;
}

bool FakeHost::isTerminal(StdStream stream) {
  std::lock_guard lock(mutex_);
  return stream == StdStream::Input ? inputTerminal_ : outputTerminal_;
}

void FakeHost::writeOutput(const char* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  output_.append(data, size);
}

void FakeHost::writeErrorOutput(const char* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  errorOutput_.append(data, size);
}

TerminalSize FakeHost::terminalSize() {
  std::lock_guard lock(mutex_);
  return terminalSize_;
}

bool FakeHost::utf8Locale() {
  std::lock_guard lock(mutex_);
  return utf8_;
}

void FakeHost::enterKeyMode() {
  std::lock_guard lock(mutex_);
  ++keyModeEntries_;
  inKeyMode_ = true;
}

void FakeHost::restoreTerminalModes() {
  std::lock_guard lock(mutex_);
  if (!inKeyMode_) return;
  ++keyModeRestores_;
  inKeyMode_ = false;
}

// Never blocks a test: with no key typed it returns nullopt, after a short
// real pause for an endless wait so that a reading thread does not spin.
std::optional<unsigned char> FakeHost::readKey(int timeoutMs) {
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    hook = readKeyHook_;
  }
  if (hook) hook();
  std::unique_lock lock(mutex_);
  if (timeoutMs < 0) {
    keyWait_.wait_for(lock, std::chrono::milliseconds(1),
                      [this] { return !keys_.empty() || wakePending_; });
  }
  if (!keys_.empty()) {
    unsigned char key = keys_.front();
    keys_.pop_front();
    return key;
  }
  wakePending_ = false;
  return std::nullopt;
}

void FakeHost::wakeKeyWait() {
  {
    std::lock_guard lock(mutex_);
    wakePending_ = true;
  }
  keyWait_.notify_all();
}

void FakeHost::discardTypedKeys() {
  std::lock_guard lock(mutex_);
  keys_.clear();
  ++discards_;
}

void FakeHost::watchSignals() {
  std::lock_guard lock(mutex_);
  signalsWatched_ = true;
}

int FakeHost::takeSignal() {
  std::function<int()> hook;
  {
    std::lock_guard lock(mutex_);
    hook = takeSignalHook_;
  }
  if (hook) {
    if (int signal = hook()) raiseSignal(signal);
  }
  std::lock_guard lock(mutex_);
  if (signals_.empty()) return 0;
  int signal = signals_.front();
  signals_.pop_front();
  return signal;
}

std::int64_t FakeHost::monotonicMicros() {
  std::lock_guard lock(mutex_);
  return clockMicros_;
}

void FakeHost::sleepMillis(int ms) {
  std::lock_guard lock(mutex_);
  clockMicros_ += ms * kMicrosPerMilli;
  sleeps_.push_back(ms);
}

void FakeHost::endBySignal(int signal) {
  std::lock_guard lock(mutex_);
  endedBySignal_ = signal;
}

int FakeHost::endedBySignal() const {
  std::lock_guard lock(mutex_);
  return endedBySignal_;
}

}  // namespace kelpod3
