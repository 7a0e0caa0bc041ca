/*
 * Simulates the standard streams with flags, captured strings and a queue of typed keys, all
 * guarded by one mutex. Typing, a hang-up or a raised signal changes the state under the lock and
 * then wakes keyWake_; readKey looks at the state through keyOrEnd and waits on the fake clock
 * while there is nothing to answer. The mode calls depend on order: enterKeyMode saves the modes,
 * leaveKeyMode and resumeKeyMode may then alternate, and restoreModes ends this until the next
 * entry.
 */
#include "fake/fake_terminal.h"

#include <utility>

namespace kelpod3 {

namespace {
constexpr std::int64_t kMicrosPerMilli = 1000;
}

FakeTerminal::FakeTerminal(FakeClock& clock, FakeSignals& signals)
    : clock_(clock), signals_(signals), keyWake_(clock.newWakeup()) {
  // The listener holds `this` and is never removed, so no signal may be raised once the terminal
  // is gone.
  signals_.onRaise([this] { wakeKeyWait(); });
}

void FakeTerminal::setTerminal(StdStream stream, bool terminal) {
  std::lock_guard lock(mutex_);
  flagOf(stream) = terminal;
}

// Hands out a reference to guarded state, so the caller must hold mutex_ for as long as it uses
// it.
bool& FakeTerminal::flagOf(StdStream stream) {
  return stream == StdStream::Input    ? inputTerminal_
         : stream == StdStream::Output ? outputTerminal_
                                       : errorTerminal_;
}

void FakeTerminal::setSize(TerminalSize size) {
  std::lock_guard lock(mutex_);
  size_ = size;
}

void FakeTerminal::setUtf8Locale(bool utf8) {
  std::lock_guard lock(mutex_);
  utf8_ = utf8;
}

std::string FakeTerminal::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

std::string FakeTerminal::errorOutput() const {
  std::lock_guard lock(mutex_);
  return errorOutput_;
}

void FakeTerminal::clearOutput() {
  std::lock_guard lock(mutex_);
  output_.clear();
  errorOutput_.clear();
}

int FakeTerminal::keyModeEntries() const {
  std::lock_guard lock(mutex_);
  return keyModeEntries_;
}

int FakeTerminal::keyModeRestores() const {
  std::lock_guard lock(mutex_);
  return keyModeRestores_;
}

bool FakeTerminal::modesAsBefore() const {
  std::lock_guard lock(mutex_);
  return !inKeyMode_ && !othersModes_;
}

bool FakeTerminal::inKeyMode() const {
  std::lock_guard lock(mutex_);
  return inKeyMode_;
}

void FakeTerminal::setModesByOther() {
  std::lock_guard lock(mutex_);
  // modesSaved_ is left alone, so that resumeKeyMode or restoreModes can still undo what the other
  // process set.
  inKeyMode_ = false;
  othersModes_ = true;
}

void FakeTerminal::typeKeys(const std::string& bytes) {
  {
    std::lock_guard lock(mutex_);
    keys_.insert(keys_.end(), bytes.begin(), bytes.end());
  }
  // Woken after the lock is released, since the reader needs mutex_ to look for the key.
  keyWake_->wake();
}

int FakeTerminal::discardCount() const {
  std::lock_guard lock(mutex_);
  return discards_;
}

void FakeTerminal::onReadKey(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  readKeyHook_ = std::move(hook);
}

bool FakeTerminal::isTerminal(StdStream stream) {
  rules_.onProgramThread("Terminal::isTerminal");
  std::lock_guard lock(mutex_);
  return flagOf(stream);
}

bool FakeTerminal::errorOnOutputTerminal() {
  rules_.onProgramThread("Terminal::errorOnOutputTerminal");
  std::lock_guard lock(mutex_);
  return outputTerminal_ && errorTerminal_;
}

int FakeTerminal::outputWrites() const {
  std::lock_guard lock(mutex_);
  return outputWrites_;
}

HostResult<std::size_t> FakeTerminal::writeOutput(const char* data, std::size_t size,
                                                  StreamWait& wait) {
  rules_.offKeyboardThread("Terminal::writeOutput");
  std::unique_lock lock(mutex_);
  if (outputStalled_) {
    // stalledWaitEnd takes the lock of the signals; letting go of this one first keeps the two
    // from being held together.
    lock.unlock();
    return {signals_.stalledWaitEnd(wait)};
  }
  ++outputWrites_;
  if (outputFault_ != HostStatus::Ok) return {outputFault_, 0};
  output_.append(data, size);
  return {HostStatus::Ok, size};
}

HostResult<std::size_t> FakeTerminal::writeErrorOutput(const char* data, std::size_t size,
                                                       StreamWait&) {
  rules_.onProgramThread("Terminal::writeErrorOutput");
  std::lock_guard lock(mutex_);
  if (errorOutputFault_ != HostStatus::Ok) return {errorOutputFault_, 0};
  errorOutput_.append(data, size);
  return {HostStatus::Ok, size};
}

void FakeTerminal::failOutput(HostStatus status) {
  std::lock_guard lock(mutex_);
  outputFault_ = status;
}

void FakeTerminal::failErrorOutput(HostStatus status) {
  std::lock_guard lock(mutex_);
  errorOutputFault_ = status;
}

void FakeTerminal::stallOutput() {
  std::lock_guard lock(mutex_);
  outputStalled_ = true;
}

TerminalSize FakeTerminal::size() {
  rules_.offKeyboardThread("Terminal::size");
  std::lock_guard lock(mutex_);
  return size_;
}

bool FakeTerminal::utf8Locale() {
  rules_.onProgramThread("Terminal::utf8Locale");
  std::lock_guard lock(mutex_);
  return utf8_;
}

void FakeTerminal::enterKeyMode() {
  rules_.onProgramThread("Terminal::enterKeyMode");
  std::lock_guard lock(mutex_);
  ++keyModeEntries_;
  inKeyMode_ = true;
  othersModes_ = false;
  modesSaved_ = true;
}

void FakeTerminal::restoreModes() {
  rules_.onProgramThread("Terminal::restoreModes");
  std::lock_guard lock(mutex_);
  // Without an entry before it, or when called a second time, a restore changes and counts
  // nothing.
  if (!modesSaved_) return;
  ++keyModeRestores_;
  inKeyMode_ = false;
  othersModes_ = false;
  modesSaved_ = false;
}

// Whatever modes the terminal is in, the saved ones are put back.
void FakeTerminal::leaveKeyMode() {
  rules_.onDutyThread(FakeThreadRules::Duty::FollowingStops, "Terminal::leaveKeyMode");
  std::lock_guard lock(mutex_);
  if (!modesSaved_) return;
  // Counts only a real change: if another process has already replaced the key mode, the modes are
  // put back but no leave is counted. modesSaved_ stays set, unlike in restoreModes, so that
  // resumeKeyMode can follow.
  if (inKeyMode_) ++keyModeLeaves_;
  inKeyMode_ = false;
  othersModes_ = false;
}

// Whatever modes others set meanwhile, the key mode is set again.
void FakeTerminal::resumeKeyMode() {
  rules_.onDutyThread(FakeThreadRules::Duty::FollowingStops, "Terminal::resumeKeyMode");
  std::lock_guard lock(mutex_);
  // Once restoreModes has run, a late resume must not put the terminal back into key mode.
  if (!modesSaved_) return;
  ++keyModeResumes_;
  inKeyMode_ = true;
  othersModes_ = false;
}

int FakeTerminal::keyModeLeaves() const {
  std::lock_guard lock(mutex_);
  return keyModeLeaves_;
}

int FakeTerminal::keyModeResumes() const {
  std::lock_guard lock(mutex_);
  return keyModeResumes_;
}

void FakeTerminal::hangUp() {
  {
    std::lock_guard lock(mutex_);
    hungUp_ = true;
  }
  keyWake_->wake();
}

bool FakeTerminal::inputEnded() {
  rules_.onDutyThread(FakeThreadRules::Duty::ReadingKeys, "Terminal::inputEnded");
  std::lock_guard lock(mutex_);
  // Turns true only when a key read has come upon the end, not at the hang-up itself, as typed
  // keys may still be waiting.
  return inputEnded_;
}

// Once the end was found it stays: keys typed after it are never read.
std::optional<std::optional<unsigned char>> FakeTerminal::keyOrEnd() {
  std::lock_guard lock(mutex_);
  // The inner optional is empty and the outer one is not: this is an answer without a key. A plain
  // nullopt would tell readKey to go on waiting.
  if (inputEnded_) return std::optional<unsigned char>();
  // Keys come before the end: with "ab" typed and no terminal, the calls give 'a', then 'b', then
  // the end.
  if (!keys_.empty()) {
    const unsigned char key = keys_.front();
    keys_.pop_front();
    return key;
  }
  if (!inputTerminal_ || hungUp_) {
    inputEnded_ = true;
    return std::optional<unsigned char>();
  }
  // A wake ends one read and is used up. Keys and the end go before it, so a wake that arrives
  // while keys are queued stays pending for a later read.
  if (std::exchange(wakePending_, false)) return std::optional<unsigned char>();
  return std::nullopt;
}

std::optional<unsigned char> FakeTerminal::readKey(int timeoutMs) {
  rules_.onDutyThread(FakeThreadRules::Duty::ReadingKeys, "Terminal::readKey");
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    // The hook is copied and run without the lock because it may call typeKeys, which takes the
    // lock itself.
    hook = readKeyHook_;
  }
  if (hook) hook();
  // The clock counts microseconds: a timeout of 250 ms puts the deadline 250000 ahead. With a
  // negative timeout the deadline is not used.
  const std::int64_t deadline = clock_.monotonicMicros() + timeoutMs * kMicrosPerMilli;
  for (;;) {
    // Asked before the time is checked, so a timeout of 0 still gets a key that is already there.
    if (std::optional<std::optional<unsigned char>> answer = keyOrEnd()) return *answer;
    const std::int64_t left = timeoutMs < 0 ? -1 : deadline - clock_.monotonicMicros();
    if (timeoutMs >= 0 && left <= 0) return std::nullopt;
    // Waking only means looking again. The time left is worked out anew on each round, so wakes
    // that bring no answer do not lengthen the wait.
    keyWake_->wait(left);
  }
}

void FakeTerminal::wakeKeyWait() {
  {
    std::lock_guard lock(mutex_);
    // The flag keeps a wake that comes while no read is waiting; the next read then finds it.
    wakePending_ = true;
  }
  keyWake_->wake();
}

void FakeTerminal::discardTypedKeys() {
  rules_.onProgramThread("Terminal::discardTypedKeys");
  std::lock_guard lock(mutex_);
  // Only the keys go: a pending wake and an end already found stay as they are.
  keys_.clear();
  ++discards_;
}

}  // namespace kelpod3
