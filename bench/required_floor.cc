// required_floor: the conversion doing only the work the program must do:
// reads and writes of 512-byte blocks, every directory above an area
// directory listed once for the run, and every file list asked for afresh:
// opened by its exact name (its directory listed only when that is missing),
// measured and tested for another process's lock through its handle, and
// closed. Standard output goes out in blocks of 8 KiB, as the program's does.
#include "bench/floor_run.h"

int main() {
  constexpr std::size_t kBlock = 512;
  constexpr std::size_t kConsoleBlock = 8192;
  return kelpod3::bench::runFloor({kBlock, kBlock, kConsoleBlock,
                                   kelpod3::bench::FileListProbe::OpenMeasureLockTestClose, false});
}
