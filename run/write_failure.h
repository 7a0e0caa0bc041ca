// The words that say why a write to a standard stream failed, for the notes
// and messages on standard error: "the device is full" for NoSpace, and so on.
#pragma once

#include "host/host.h"

namespace kelpod3 {

const char* writeFailureWords(HostStatus status);

}  // namespace kelpod3
