#include "run/runtime.h"

namespace kelpod3 {

Runtime::Runtime(Host& platform)
    : host(platform),
      console(platform),
      channels(platform),
      printer(console, channels),
      keyboard(platform, console) {}

}  // namespace kelpod3
