// The notes about the run's files: after a fatal end, which file the report
// is about (its role, its name as given, its DOS name and the host path
// tried; for the listing the line and the area), and for the configuration
// or the listing read with line feeds that have no CR before them, how to
// give them CR LF line ends. They go to the run's notes, which are written
// on standard error once the screen is put back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "conversion/area_record.h"
#include "files/channels.h"
#include "run/notes.h"

namespace kelpod3 {

class FileNotes {
 public:
  FileNotes(Channels& channels, Notes& notes) : channels_(channels), notes_(notes) {}

  // Around the open of `role`'s file by `name`: what it was asked for, and,
  // once it is open, what it came to.
  void opening(FileRole role, const Text& name);
  void opened(FileRole role);

  // Notes once whether the configuration or the listing, whichever is open
  // on channel 1, was read with an LF that has no CR before it.
  void checkLineEnds();

  // The fatal end with error `number` came during `state.operation`.
  void noteFatalEnd(std::uint16_t number, const RunState& state);

  // Notes once, for each limit of the host that kept file lists from being
  // opened, the host's reason and how many areas it struck.
  void noteHostShortfalls();

  // How many areas the log holds and where it is: the last note of a run
  // that logged any, for a user at a terminal.
  void noteLoggedAreas(const RunState& state);

 private:
  struct FileNames {
    std::string given;
    OpenAttempt attempt;
    bool open = false;
    bool lineEndsNoted = false;
  };
  FileNames& of(FileRole role) { return files_[static_cast<std::size_t>(role)]; }

  Channels& channels_;
  Notes& notes_;
  std::array<FileNames, kFileRoles> files_;
  bool shortfallsNoted_ = false;
};

}  // namespace kelpod3
