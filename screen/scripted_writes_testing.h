// For tests: a terminal over another (the fake host's) whose standard output
// and standard error answer writes as the test scripts them (a write that
// takes part of the bytes and fails, one that a signal cuts short); all else
// is the other terminal's. What a stream took is kept, to be fed to a
// terminal emulator.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/terminal.h"

namespace kelpod3 {

class ScriptedWrites : public Terminal {
 public:
  // One write's answer: it takes `taken` bytes (all of them when more) and
  // ends with `status`.
  struct Answer {
    HostStatus status;
    std::size_t taken;
  };

  explicit ScriptedWrites(Terminal& terminal) : terminal_(terminal) {}

  // The next writes of `stream` (Output or Error) answer so, in turn; later
  // ones take all.
  void script(StdStream stream, std::deque<Answer> answers) {
    of(stream).answers = std::move(answers);
  }
  // What `stream` took, in order, and what each of its writes took.
  const std::string& taken(StdStream stream) { return of(stream).taken; }
  const std::vector<std::string>& pieces(StdStream stream) { return of(stream).pieces; }
  // How many writes `stream` was asked for, failed ones included.
  int writes(StdStream stream) { return of(stream).writes; }

  bool isTerminal(StdStream stream) override { return terminal_.isTerminal(stream); }
  bool errorOnOutputTerminal() override { return terminal_.errorOnOutputTerminal(); }
  HostResult<std::size_t> writeOutput(const char* data, std::size_t size, StreamWait&) override {
    return write(StdStream::Output, data, size);
  }
  HostResult<std::size_t> writeErrorOutput(const char* data, std::size_t size,
                                           StreamWait&) override {
    return write(StdStream::Error, data, size);
  }
  TerminalSize size() override { return terminal_.size(); }
  bool utf8Locale() override { return terminal_.utf8Locale(); }
  void enterKeyMode() override { terminal_.enterKeyMode(); }
  void restoreModes() override { terminal_.restoreModes(); }
  void leaveKeyMode() override { terminal_.leaveKeyMode(); }
  void resumeKeyMode() override { terminal_.resumeKeyMode(); }
  std::optional<unsigned char> readKey(int timeoutMs) override {
    return terminal_.readKey(timeoutMs);
  }
  bool inputEnded() override { return terminal_.inputEnded(); }
  void wakeKeyWait() override { terminal_.wakeKeyWait(); }
  void discardTypedKeys() override { terminal_.discardTypedKeys(); }

 private:
  struct Stream {
    std::deque<Answer> answers;
    std::string taken;
    std::vector<std::string> pieces;
    int writes = 0;
  };
  Stream& of(StdStream stream) { return stream == StdStream::Error ? error_ : output_; }

  HostResult<std::size_t> write(StdStream stream, const char* data, std::size_t size) {
    Stream& written = of(stream);
    ++written.writes;
    Answer answer{HostStatus::Ok, size};
    if (!written.answers.empty()) {
      answer = written.answers.front();
      written.answers.pop_front();
    }
    const std::size_t taken = answer.taken < size ? answer.taken : size;
    written.taken.append(data, taken);
    written.pieces.emplace_back(data, taken);
    return {answer.status, taken};
  }

  Terminal& terminal_;
  Stream output_;
  Stream error_;
};

}  // namespace kelpod3
