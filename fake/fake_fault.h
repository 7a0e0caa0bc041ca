// FakeFault: a fault the fake host, or a fault-injecting part over any host,
// injects into one kind of call. It strikes
// once `after` calls of its kind have passed, and from then on every call of
// that kind fails with `status`; Ok means no fault.
#pragma once

#include "host/host.h"

namespace kelpod3 {

struct FakeFault {
  HostStatus status = HostStatus::Ok;
  int after = 0;

  // Counts a call against the fault; true when the fault strikes this call.
  bool strikes() {
    if (status == HostStatus::Ok) return false;
    if (after > 0) {
      --after;
      return false;
    }
    return true;
  }
};

}  // namespace kelpod3
