// For the fuzz targets: a property that must hold for every input. A broken
// one is a finding: it is named on standard error and the process aborts, so
// that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace kelpod3 {

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace kelpod3
