// required_floor: the conversion doing only the work the program must do:
// reads and writes of 512-byte blocks, and every file list opened, measured
// through its handle and closed, since only an open tells an unreadable list.
#include "bench/floor_run.h"

int main() {
  constexpr std::size_t kBlock = 512;
  return kelpod3::bench::runFloor(
      {kBlock, kBlock, kelpod3::bench::FileListProbe::OpenMeasureClose});
}
