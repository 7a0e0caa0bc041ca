// A floor of the benchmark: the whole conversion for a well-formed file base,
// done with as little work as a policy allows. It reads KELPOD3.CFG in the
// current directory, maps drive D: onto KELPOD3_DRIVE_D, finds host names by
// the program's case rule (case_lookup.h), writes the area file, the request
// file and KELPOD3.LOG byte for byte as kelpod3 does, and prints what kelpod3
// prints to a standard output that is not a terminal. Input it does not
// expect ends it with exit status 1.
#pragma once

#include <cstddef>

namespace kelpod3::bench {

enum class FileListProbe {
  Stat,                     // one stat of the file list
  OpenMeasureLockTestClose  // open it, take its length and test for a
                            // conflicting lock through the handle, close it
};

struct FloorPolicy {
  std::size_t readBlock;     // bytes asked for by each read of an input file
  std::size_t writeBlock;    // bytes handed to each write of an output file
  std::size_t consoleBlock;  // bytes handed to each write of standard output
  FileListProbe probe;
  // After a file list found under another host name than its own, the next
  // one is looked up in a fresh listing of its directory at once rather than
  // after a miss of its exact name.
  bool listFirstAfterOtherName;
};

// Runs the conversion; the result is the exit status.
int runFloor(const FloorPolicy& policy);

}  // namespace kelpod3::bench
