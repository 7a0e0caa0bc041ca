#include "files/open_diagnostics.h"

#include <algorithm>

#include "files/host_errors.h"

namespace kelpod3 {

// Cleared, not replaced: the strings keep their room from one open to the
// next.
void OpenDiagnostics::begin() {
  last_.fullName.clear();
  last_.hostPath.clear();
  last_.hostPathKnown = false;
  last_.hostFailure = HostStatus::Ok;
}

void OpenDiagnostics::countShortfall() {
  const HostStatus reason = last_.hostFailure;
  if (!isHostLimit(reason)) return;
  auto found =
      std::find_if(shortfalls_.begin(), shortfalls_.end(),
                   [&](const HostShortfall& shortfall) { return shortfall.reason == reason; });
  if (found == shortfalls_.end()) found = shortfalls_.insert(shortfalls_.end(), {reason, 0});
  ++found->opens;
}

const OpenAttempt& OpenDiagnostics::lastOpen(HostPathMap& paths) {
  if (!last_.hostPathKnown && !last_.fullName.empty()) {
    const HostPath target = paths.lookUp(last_.fullName);
    if (target.kind != HostPathKind::NoDirectory) last_.hostPath = target.path;
    last_.hostPathKnown = true;
  }
  return last_;
}

}  // namespace kelpod3
