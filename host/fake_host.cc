/*
 * Answers the host's calls by passing them on to the fakes for files, terminal, signals and clock,
 * and holds the environment and the closing-wait flag itself. The fakes meet in the stalled wait:
 * a file read, a file write or a write to standard output first asks whether its target is
 * stalled, and if so stalledWait picks the result from the signals and the flag. The mutex guards
 * just the environment and the flag.
 */
#include "host/fake_host.h"

namespace kelpod3 {

namespace {
constexpr std::int64_t kMicrosPerMilli = 1000;
}

// An empty value still counts as set, since environment() goes by the name alone.
void FakeHost::setEnvironment(const std::string& name, const std::string& value) {
  std::lock_guard lock(mutex_);
  environment_[name] = value;
}

HostResult<OpenedFile> FakeHost::openForReading(DirectoryHandle base, const std::string& path) {
  return files.open(base, path, false);
}

HostResult<OpenedFile> FakeHost::openForWriting(const std::string& path) {
  return files.open(kWholePath, path, true);
}

HostStatus FakeHost::createFile(const std::string& path) {
  return files.createFile(path);
}

// Returns a status at once instead of waiting. Once closing waits are limited it is Stalled even
// with a signal pending; before that, a pending signal gives Interrupted. The flag is read under
// the mutex, so a caller must not hold it.
HostStatus FakeHost::stalledWait() const {
  if (closingWaitsLimited()) return HostStatus::Stalled;
  return signals.pending() ? HostStatus::Interrupted : HostStatus::Stalled;
}

HostResult<std::size_t> FakeHost::readFile(FileHandle file, char* buffer, std::size_t size) {
  // Asked first, so a stalled read does not reach the files and the buffer stays untouched.
  if (files.stalled(file)) return {stalledWait()};
  return files.readFile(file, buffer, size);
}

HostResult<std::size_t> FakeHost::writeFile(FileHandle file, const char* data, std::size_t size) {
  if (files.stalled(file)) return {stalledWait()};
  return files.writeFile(file, data, size);
}

HostStatus FakeHost::truncateFile(FileHandle file) {
  return files.truncateFile(file);
}

HostResult<std::int64_t> FakeHost::fileSize(FileHandle file) {
  return files.fileSize(file);
}

HostStatus FakeHost::closeFile(FileHandle file) {
  return files.closeFile(file);
}

PathInfo FakeHost::pathInfo(const std::string& path) {
  return files.pathInfo(path);
}

HostResult<DirectoryHandle> FakeHost::openDirectory(DirectoryHandle base, const std::string& path) {
  return files.openDirectory(base, path);
}

void FakeHost::closeDirectory(DirectoryHandle directory) {
  files.closeDirectory(directory);
}

HostResult<std::vector<std::string>> FakeHost::listDirectory(DirectoryHandle base,
                                                             const std::string& path) {
  return files.listDirectory(base, path);
}

int FakeHost::handleLimit() {
  return files.handleLimit;
}

std::string FakeHost::currentDirectory() {
  return files.currentDirectory();
}

// Returns a copy made under the lock, so a later setEnvironment does not change what the caller
// holds; nullopt means the name was not set.
std::optional<std::string> FakeHost::environment(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto found = environment_.find(name);
  if (found == environment_.end()) return std::nullopt;
  return found->second;
}

bool FakeHost::isTerminal(StdStream stream) {
  return terminal.isTerminal(stream);
}

HostResult<std::size_t> FakeHost::writeOutput(const char* data, std::size_t size) {
  // Standard output has this check for a stall; writeErrorOutput goes straight to the terminal.
  if (terminal.outputStalled()) return {stalledWait()};
  return terminal.writeOutput(data, size);
}

HostResult<std::size_t> FakeHost::writeErrorOutput(const char* data, std::size_t size) {
  return terminal.writeErrorOutput(data, size);
}

TerminalSize FakeHost::terminalSize() {
  return terminal.size();
}

bool FakeHost::utf8Locale() {
  return terminal.utf8Locale();
}

void FakeHost::enterKeyMode() {
  terminal.enterKeyMode();
}

void FakeHost::restoreTerminalModes() {
  terminal.restoreModes();
}

std::optional<unsigned char> FakeHost::readKey(int timeoutMs) {
  return terminal.readKey(timeoutMs);
}

void FakeHost::wakeKeyWait() {
  terminal.wakeKeyWait();
}

void FakeHost::discardTypedKeys() {
  terminal.discardTypedKeys();
}

void FakeHost::watchSignals() {
  signals.watch();
}

int FakeHost::takeSignal() {
  return signals.take();
}

bool FakeHost::signalPending() {
  return signals.pending();
}

// Both arguments are ignored. The first call sets the flag for good, as nothing here clears it.
void FakeHost::limitClosingWaits(int, bool) {
  std::lock_guard lock(mutex_);
  closingWaitsLimited_ = true;
}

bool FakeHost::closingWaitsLimited() const {
  std::lock_guard lock(mutex_);
  return closingWaitsLimited_;
}

// Threads, wakeups, sleeps and the time all go to the one clock.
HostResult<ThreadHandle> FakeHost::startThread(std::function<void()> body) {
  return clock.startThread(std::move(body));
}

void FakeHost::joinThread(ThreadHandle thread) {
  clock.joinThread(thread);
}

std::unique_ptr<Wakeup> FakeHost::newWakeup() {
  return clock.newWakeup();
}

std::int64_t FakeHost::monotonicMicros() {
  return clock.now();
}

void FakeHost::sleepMillis(int ms) {
  // The clock is given microseconds: 5 ms become 5000. The constant is 64 bits wide, so the
  // product is too, and a large ms does not overflow an int.
  clock.sleep(ms * kMicrosPerMilli);
}

void FakeHost::endBySignal(int signal) {
  signals.endBy(signal);
}

int FakeHost::endedBySignal() const {
  return signals.endedBy();
}

}  // namespace kelpod3
