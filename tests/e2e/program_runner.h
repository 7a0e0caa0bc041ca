// Runs the built kelpod3 in a scratch directory on real files, with standard
// input from /dev/null and standard output captured in a file, for tests that
// compare the bytes the program writes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "testing/scratch_directory.h"

namespace kelpod3::e2e {

struct ProgramRun {
  int status = -1;          // exit status, or 128 + signal when killed
  int killedBy = 0;         // the signal that ended the program, or 0 when it exited
  std::string output;       // everything written to standard output
  std::string errorOutput;  // everything written to standard error
};

// A scratch directory that the program runs in.
class Scratch : public test_support::ScratchDirectory {
 public:
  // Runs the program with `relative` as its working directory; `environment`
  // entries are NAME=VALUE added to a minimal environment. Standard output
  // and standard error go to .stdout and .stderr in the scratch directory.
  ProgramRun run(const std::string& relative = ".",
                 const std::vector<std::string>& environment = {},
                 const std::vector<std::string>& arguments = {}) const;
  // The same, sending `signal` to the program as soon as `ready` says so
  // (asked over and over while the program runs, for at most a minute);
  // with `startIgnored` the program starts with `signal` ignored, as a
  // parent that ignores it (nohup) leaves it.
  ProgramRun runAndSignal(int signal, const std::function<bool()>& ready,
                          const std::string& relative = ".",
                          const std::vector<std::string>& environment = {},
                          const std::vector<std::string>& arguments = {},
                          bool startIgnored = false) const;
};

// "a\nb\n" written as "a\r\nb\r\n": the line form of the program's files.
std::string crlf(const std::string& lines);

}  // namespace kelpod3::e2e
