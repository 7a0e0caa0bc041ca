// A floor of the benchmark: the whole conversion for a well-formed file base,
// done with as little work as a policy allows. It reads KELPOD3.CFG in the
// current directory, maps drive D: onto KELPOD3_DRIVE_D, writes the area file,
// the request file and KELPOD3.LOG byte for byte as kelpod3 does, and prints
// only the count line. Input it does not expect ends it with exit status 1.
#pragma once

#include <cstddef>

namespace kelpod3::bench {

enum class FileListProbe {
  Stat,              // one stat of the file list
  OpenMeasureClose,  // open it, take its length from the handle, close it
};

struct FloorPolicy {
  std::size_t readBlock;   // bytes asked for by each read of an input file
  std::size_t writeBlock;  // bytes handed to each write of an output file
  FileListProbe probe;
};

// Runs the conversion; the result is the exit status.
int runFloor(const FloorPolicy& policy);

}  // namespace kelpod3::bench
