// The notes of a run: short lines on things the user should know that are no
// error of the run (a setting that was not used as it stands, say). They are
// collected during the run and written on standard error, each line as
// "kelpod3: " and the note, only once the console is put back, so that they
// never mix with the screen or with redirected standard output.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"

namespace kelpod3 {

class Notes {
 public:
  void add(std::string note) { lines_.push_back(std::move(note)); }
  const std::vector<std::string>& lines() const { return lines_; }
  // Writes every note on standard error, in the order they were added.
  void writeTo(Host& host) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace kelpod3
