// The notes of a run: short lines on things the user should know that are no
// error of the run (a setting that was not used as it stands, say). They are
// collected during the run and written on standard error, each line as
// "kelpod3: " and the note, only once the console is put back, so that they
// never mix with the screen or with redirected standard output. A note
// quotes names and values as the host or the files gave them; every control
// byte among them is written escaped, so that no note splits into lines or
// drives the terminal. The terminal note, for a user at a terminal, comes
// last, and only when standard error is a terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace kelpod3 {

// `text` with every control byte (0 to 31, 127, 128 to 159) written as
// "\x" and two lower-case hex digits ("\x1b").
std::string escapeControlBytes(std::string_view text);

// Whether `byte` is one that escapeControlBytes writes escaped.
bool isControlByte(unsigned char byte);

class Notes {
 public:
  void add(std::string note) { lines_.push_back(std::move(note)); }
  // Sets the terminal note, in place of an earlier one.
  void setTerminalNote(std::string note) { terminalNote_ = std::move(note); }
  const std::vector<std::string>& lines() const { return lines_; }
  // Writes every note on standard error, in the order they were added.
  void writeTo(Host& host, StreamWait& wait) const;

 private:
  std::vector<std::string> lines_;
  std::string terminalNote_;  // empty: none
};

}  // namespace kelpod3
