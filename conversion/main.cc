// kelpod3: converts a listing of file-area definitions into an area file, a
// request file and a log of broken areas. It takes no arguments: its setting
// is KELPOD3.CFG in the current directory.
#include <new>

#include "conversion/driver.h"
#include "host/posix_host.h"
#include "run/run_end.h"

int main() {
  kelpod3::PosixHost host;
  try {
    kelpod3::Runtime runtime(host);
    kelpod3::Driver driver(runtime);
    return kelpod3::runToEnd(runtime, [&driver] { driver.run(); });
  } catch (const std::bad_alloc&) {
    static const char kMessage[] = "KELPOD3 cannot start: not enough memory.\n";
    host.writeErrorOutput(kMessage, sizeof kMessage - 1);
    return kelpod3::kInternalFailureStatus;
  }
}
