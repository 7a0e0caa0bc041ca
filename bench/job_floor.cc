// job_floor: the conversion with the fewest system calls the job allows: the
// listing read in large blocks, large output buffers, every directory above
// an area directory listed once for the run, one stat per file list, and the
// directory of a file list listed before its stat while file lists come in
// another case than their DOS names.
#include "bench/floor_run.h"

int main() {
  constexpr std::size_t kBlock = 1 << 20;
  return kelpod3::bench::runFloor(
      {kBlock, kBlock, kBlock, kelpod3::bench::FileListProbe::Stat, true});
}
