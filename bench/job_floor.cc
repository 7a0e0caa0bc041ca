// job_floor: the conversion with the fewest system calls the job allows: the
// listing read in large blocks, one stat per file list, large output buffers.
#include "bench/floor_run.h"

int main() {
  constexpr std::size_t kBlock = 1 << 20;
  return kelpod3::bench::runFloor({kBlock, kBlock, kelpod3::bench::FileListProbe::Stat});
}
