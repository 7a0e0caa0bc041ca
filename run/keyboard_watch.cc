#include "run/keyboard_watch.h"

#include <csignal>

#include "screen/console.h"

namespace kelpod3 {

namespace {
constexpr int kPollMillis = 100;
}

KeyboardWatch::KeyboardWatch(Host& host, Console& console) : host_(host), console_(console) {}

KeyboardWatch::~KeyboardWatch() {
  stop();
}

void KeyboardWatch::start() {
  host_.watchSignals();
  if (!host_.isTerminal(StdStream::Input)) return;
  host_.enterKeyMode();
  watchingKeys_ = true;
  reader_ = std::thread([this] { readKeys(); });
}

void KeyboardWatch::stop() {
  if (!watchingKeys_) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  host_.wakeKeyWait();
  reader_.join();
  watchingKeys_ = false;
  host_.restoreTerminalModes();
}

void KeyboardWatch::readKeys() {
  for (;;) {
    std::optional<unsigned char> key = host_.readKey(-1);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    if (key) {
      record(*key);
    } else {
      // A signal or the end of the input woke the wait: let the program look.
      keyArrived_.notify_all();
      host_.sleepMillis(10);
    }
  }
}

void KeyboardWatch::record(unsigned char key) {
  {
    std::lock_guard lock(mutex_);
    keys_.push_back(key);
    keysWaiting_ = true;
  }
  keyArrived_.notify_all();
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

// Holds the program until a key other than the pause key. A break during the
// pause only ends the pause; SIGTERM and SIGHUP end the pause and the run.
int KeyboardWatch::pause() {
  console_.flush();
  for (;;) {
    if (std::optional<unsigned char> key = nextKey()) {
      if (*key == kPrinterEchoKey) console_.togglePrinterEcho();
      if (*key != kPauseKey && *key != kPrinterEchoKey) return 0;
      continue;
    }
    int signal = host_.takeSignal();
    if (signal == SIGINT) return 0;
    if (signal != 0) return signal;
    std::unique_lock lock(mutex_);
    keyArrived_.wait_for(lock, std::chrono::milliseconds(kPollMillis),
                         [this] { return !keys_.empty(); });
  }
}

void KeyboardWatch::discardKeys() {
  host_.discardTypedKeys();
  std::lock_guard lock(mutex_);
  keys_.clear();
  keysWaiting_ = false;
}

void KeyboardWatch::waitForKey() {
  if (!watchingKeys_) return;
  for (;;) {
    if (nextKey() || host_.takeSignal() != 0) return;
    std::unique_lock lock(mutex_);
    keyArrived_.wait_for(lock, std::chrono::milliseconds(kPollMillis),
                         [this] { return !keys_.empty(); });
  }
}

}  // namespace kelpod3
