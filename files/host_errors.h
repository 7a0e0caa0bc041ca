// The numbered errors that host conditions become on a channel: a refused
// read, write, cut-off or close, a failed open, a failed creation.
#pragma once

#include "errors/run_error.h"
#include "host/host.h"

namespace kelpod3 {

// 70 for another process's lock, 75 for every other refusal.
Error refusalError(HostStatus status);

// A failed open: 76, 75 and 70 for the conditions every open tells apart,
// `otherwise` for the rest.
Error openError(HostStatus status, Error otherwise);

// A failed creation of an output's file: 67 when there is no room or handle,
// 53 when the host reports it missing, else as an open (75 otherwise).
Error createError(HostStatus status);

}  // namespace kelpod3
