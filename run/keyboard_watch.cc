#include "run/keyboard_watch.h"

#include <csignal>

#include "screen/console.h"

namespace kelpod3 {

namespace {
constexpr std::int64_t kPollMicros = 100'000;
// How often the reader looks for a stop when it follows them.
constexpr int kStopPollMillis = 100;
}  // namespace

KeyboardWatch::KeyboardWatch(Host& host, Console& console)
    : host_(host),
      signals_(host.signals),
      console_(console),
      stops_(host),
      keyArrived_(host.clock.newWakeup()) {}

KeyboardWatch::~KeyboardWatch() {
  stop();
}

bool KeyboardWatch::interactive(Host& host) {
  return host.terminal.isTerminal(StdStream::Input) && host.terminal.isTerminal(StdStream::Output);
}

bool KeyboardWatch::start() {
  host_.signals.watch();
  if (!interactive(host_)) return true;
  host_.terminal.enterKeyMode();
  // A drawn screen's thread follows the stops; without one, the reader does.
  followsStops_ = console_.redirected();
  if (followsStops_) stops_.watch();
  const HostResult<ThreadHandle> started = host_.clock.startThread([this] { readKeys(); });
  if (!started.ok()) {
    host_.terminal.restoreModes();
    return false;
  }
  reader_ = started.value;
  watchingKeys_ = true;
  return true;
}

void KeyboardWatch::stop() {
  if (!watchingKeys_) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  host_.terminal.wakeKeyWait();
  host_.clock.joinThread(reader_);
  watchingKeys_ = false;
  host_.terminal.restoreModes();
}

void KeyboardWatch::readKeys() {
  for (;;) {
    std::optional<unsigned char> key = host_.terminal.readKey(followsStops_ ? kStopPollMillis : -1);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    if (key) {
      record(*key);
    } else if (host_.terminal.inputEnded()) {
      // Nobody can type any more (the terminal hung up): every wait for a
      // key ends, and there is nothing left to read.
      inputEnded_ = true;
      keyArrived_->wake();
      return;
    } else if (followsStops_) {
      // A time slice, a stop or a signal: follow the stops (on a terminal
      // that shows no drawn screen only the key mode is the run's), let the
      // program look at the signals.
      stops_.follow([] {}, [] {});
      keyArrived_->wake();
    } else {
      // A signal woke the wait: let the program look.
      keyArrived_->wake();
      host_.clock.sleepMillis(10);
    }
  }
}

void KeyboardWatch::record(unsigned char key) {
  {
    std::lock_guard lock(mutex_);
    keys_.push_back(key);
    keysWaiting_ = true;
  }
  keyArrived_->wake();
}

std::optional<unsigned char> KeyboardWatch::nextKey() {
  std::lock_guard lock(mutex_);
  if (keys_.empty()) {
    keysWaiting_ = false;
    return std::nullopt;
  }
  unsigned char key = keys_.front();
  keys_.pop_front();
  keysWaiting_ = !keys_.empty();
  return key;
}

int KeyboardWatch::takeKeys() {
  // Keys that are no command are ordinary typing: nothing reads them.
  while (std::optional<unsigned char> key = nextKey()) {
    if (*key == kPrinterEchoKey) {
      console_.togglePrinterEcho();
    } else if (*key == kPauseKey) {
      if (int signal = pause()) return signal;
    }
  }
  return 0;
}

// Holds the program, with the pause shown on the screen, until a key other
// than the pause key or the end of the input. A break during the pause only
// ends the pause; any other signal ends the pause and the run.
int KeyboardWatch::pause() {
  console_.flush();
  console_.showPaused(true);
  const int signal = holdUntilKey();
  console_.showPaused(false);
  return signal;
}

int KeyboardWatch::holdUntilKey() {
  for (;;) {
    if (std::optional<unsigned char> key = nextKey()) {
      if (*key == kPrinterEchoKey) console_.togglePrinterEcho();
      if (*key != kPauseKey && *key != kPrinterEchoKey) return 0;
      continue;
    }
    if (inputEnded_) return 0;
    int signal = host_.signals.take();
    if (signal == SIGINT) return 0;
    if (signal != 0) return signal;
    keyArrived_->wait(kPollMicros);
  }
}

void KeyboardWatch::discardKeys() {
  if (watchingKeys_) host_.terminal.discardTypedKeys();
  std::lock_guard lock(mutex_);
  keys_.clear();
  keysWaiting_ = false;
}

int KeyboardWatch::waitForKey() {
  if (!watchingKeys_) return 0;
  for (;;) {
    if (nextKey() || inputEnded_) return 0;
    if (const int signal = host_.signals.take()) return signal;
    keyArrived_->wait(kPollMicros);
  }
}

}  // namespace kelpod3
