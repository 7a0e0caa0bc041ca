// Terminal: the standard streams and the terminal behind them: which of
// them are terminals, the terminal's size and the locale's character set,
// writes to standard output and standard error, and keys read from
// standard input.
//
// Threads: writeOutput and size are called from the program's thread and
// from the drawing thread (never both at once: the console hands over);
// readKey and inputEnded from the one thread that reads standard input (the
// keyboard thread, or the program's thread where none runs and standard
// input is read as a file); leaveKeyMode and resumeKeyMode from the one
// thread that follows the stops (the drawing thread, or the keyboard thread
// where no screen is drawn), between enterKeyMode and restoreModes;
// wakeKeyWait from any thread; the others from the program's thread. The key
// mode is a mode of the terminal device itself, shared with every process on
// it: enterKeyMode changes it until restoreModes puts it back.
#pragma once

#include <cstddef>
#include <optional>

#include "host/host_types.h"
#include "host/stream_wait.h"

namespace kelpod3 {

class Terminal {
 public:
  virtual ~Terminal() = default;

  virtual bool isTerminal(StdStream stream) = 0;
  // Whether standard error is the very terminal that standard output is.
  virtual bool errorOnOutputTerminal() = 0;
  // Write as FileSystem::writeFile does: the count taken, and the failure if
  // any; a stream waits as `wait` says.
  virtual HostResult<std::size_t> writeOutput(const char* data, std::size_t size,
                                              StreamWait& wait) = 0;
  virtual HostResult<std::size_t> writeErrorOutput(const char* data, std::size_t size,
                                                   StreamWait& wait) = 0;
  // The size of the terminal on standard output; 80 by 25 when unknown.
  virtual TerminalSize size() = 0;
  // Whether the locale asks for UTF-8 output.
  virtual bool utf8Locale() = 0;
  // Puts the terminal on standard input in key-by-key mode without echo
  // (Ctrl+C still raises SIGINT; Ctrl+Z and Ctrl+\ are ordinary keys) and
  // saves its old modes.
  virtual void enterKeyMode() = 0;
  // Puts back the modes saved by enterKeyMode; harmless when none were saved.
  virtual void restoreModes() = 0;
  // Around a stop of the process: leaveKeyMode puts the saved modes back and
  // keeps them saved; resumeKeyMode sets the key mode made from them again,
  // whatever others set meanwhile. Both are harmless when none were saved.
  virtual void leaveKeyMode() = 0;
  virtual void resumeKeyMode() = 0;
  // One byte from standard input within `timeoutMs` (negative: wait as long
  // as it takes); nullopt on timeout, end of input, a watched signal, or after
  // wakeKeyWait.
  virtual std::optional<unsigned char> readKey(int timeoutMs) = 0;
  // Whether a readKey found the end of standard input: a read of no byte, a
  // hang-up of its terminal or an error. Every later readKey returns nullopt
  // at once.
  virtual bool inputEnded() = 0;
  // Makes a readKey that is waiting, or the next one, return at once.
  virtual void wakeKeyWait() = 0;
  // Discards keys typed but not read yet.
  virtual void discardTypedKeys() = 0;
};

}  // namespace kelpod3
