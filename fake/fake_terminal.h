// FakeTerminal: the standard streams of the fake host. It says which of them
// are terminals, gives the terminal's size and locale, captures standard
// output and standard error, counts the writes of standard output and the
// changes of the terminal's modes, and serves typed keys. On a terminal a key
// read waits on the fake clock until a key is typed, the wait is woken or its
// time has passed; when standard input is no terminal, the typed keys are its
// bytes and their end is its end, as is a hang-up of the terminal (hangUp).
// Standard error set as a terminal is the terminal of standard output. A raised signal ends a key
// wait; a write to a stalled standard output ends as FakeSignals::stalledWaitEnd says. Every method
// is safe to call from several threads.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "fake/fake_clock.h"
#include "fake/fake_signals.h"
#include "fake/fake_thread_rules.h"
#include "host/terminal.h"

namespace kelpod3 {

class FakeTerminal : public Terminal {
 public:
  FakeTerminal(FakeClock& clock, FakeSignals& signals);

  void setTerminal(StdStream stream, bool terminal);
  void setSize(TerminalSize size);
  void setUtf8Locale(bool utf8);
  std::string output() const;
  std::string errorOutput() const;
  // The calls of writeOutput, failed ones included.
  int outputWrites() const;
  void clearOutput();
  int keyModeEntries() const;
  int keyModeRestores() const;  // restores that put saved modes back
  bool modesAsBefore() const;   // neither in key mode nor in modes others set
  bool inKeyMode() const;
  // Another process on the terminal sets modes of its own, as a shell does
  // while the process is stopped.
  void setModesByOther();
  int keyModeLeaves() const;   // leaveKeyMode calls that left the key mode
  int keyModeResumes() const;  // resumeKeyMode calls that set it again
  void typeKeys(const std::string& bytes);
  int discardCount() const;
  // The terminal of standard input goes away: a key wait ends, and every
  // later one finds the end.
  void hangUp();
  // Runs before each readKey, outside the terminal's lock (it may type keys).
  void onReadKey(std::function<void()> hook);
  // From now on every write to standard output fails with `status` and
  // takes nothing (NoSpace, say); Ok ends the fault.
  void failOutput(HostStatus status);
  // The same for standard error: its writes fail with `status`, take nothing
  // and keep nothing; Ok ends the fault.
  void failErrorOutput(HostStatus status);
  // Standard output stalls: it takes nothing, and its writes wait.
  void stallOutput();

  // Terminal.
  bool isTerminal(StdStream stream) override;
  bool errorOnOutputTerminal() override;
  HostResult<std::size_t> writeOutput(const char* data, std::size_t size,
                                      StreamWait& wait) override;
  HostResult<std::size_t> writeErrorOutput(const char* data, std::size_t size,
                                           StreamWait& wait) override;
  TerminalSize size() override;
  bool utf8Locale() override;
  void enterKeyMode() override;
  void restoreModes() override;
  void leaveKeyMode() override;
  void resumeKeyMode() override;
  std::optional<unsigned char> readKey(int timeoutMs) override;
  bool inputEnded() override;
  void wakeKeyWait() override;
  void discardTypedKeys() override;

 private:
  // A typed key, the end of the input or a wake; nullopt: nothing yet.
  std::optional<std::optional<unsigned char>> keyOrEnd();
  bool& flagOf(StdStream stream);

  FakeClock& clock_;
  FakeSignals& signals_;
  FakeThreadRules rules_;
  const std::unique_ptr<Wakeup> keyWake_;
  mutable std::mutex mutex_;
  bool inputTerminal_ = false;
  bool outputTerminal_ = false;
  bool errorTerminal_ = false;
  TerminalSize size_;
  bool utf8_ = false;
  std::string output_;
  std::string errorOutput_;
  int outputWrites_ = 0;
  HostStatus outputFault_ = HostStatus::Ok;
  HostStatus errorOutputFault_ = HostStatus::Ok;
  bool outputStalled_ = false;
  int keyModeEntries_ = 0;
  int keyModeRestores_ = 0;
  bool inKeyMode_ = false;
  bool modesSaved_ = false;   // by enterKeyMode, until restoreModes
  bool othersModes_ = false;  // modes set by another process
  int keyModeLeaves_ = 0;
  int keyModeResumes_ = 0;
  bool hungUp_ = false;
  bool inputEnded_ = false;
  std::deque<unsigned char> keys_;
  bool wakePending_ = false;
  int discards_ = 0;
  std::function<void()> readKeyHook_;
};

}  // namespace kelpod3
