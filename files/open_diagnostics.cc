/*
 * Keeps a record of the latest open and a running tally of host limits that struck. begin()
 * empties the record but not the tally, and later calls fill the record in. countShortfall() reads
 * the status that failed() left there, so it has to run before the next begin().
 */
#include "files/open_diagnostics.h"

#include <algorithm>

#include "files/ascii_case.h"
#include "files/host_errors.h"

namespace kelpod3 {

// Cleared, not replaced: the strings keep their room from one open to the
// next.
void OpenDiagnostics::begin() {
  last_.fullName.clear();
  last_.hostPath.clear();
  last_.hostPathKnown = false;
  last_.hostFailure = HostStatus::Ok;
  last_.longCurrentDirectory.clear();
}

void OpenDiagnostics::unresolved(std::string_view name, const RunError& error,
                                 const Drives& drives) {
  if (!error.is(Error::BadFileName)) return;
  const bool hasDrive = name.size() >= 2 && name[1] == ':';
  const char drive = hasDrive ? upperCase(name[0]) : drives.currentDrive();
  const std::string_view rest = hasDrive ? name.substr(2) : name;
  if (!drives.exists(drive) || rest.empty() || rest[0] == '\\' || rest[0] == '/') return;
  // Only whether this throws matters: "C:A.TXT" is tried as "C:\A.TXT", without the current
  // directory's length.
  try {
    resolveName(std::string{drive, ':', '\\'}.append(rest), drives);
  } catch (const RunError&) {
    return;  // the name breaks the rules from the root too
  }
  last_.longCurrentDirectory = std::string{drive, ':'} + drives.currentDirectory(drive);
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
    // On NoDirectory the path stays empty but still counts as known, so asking again does not
    // repeat the lookup.
    if (target.kind != HostPathKind::NoDirectory) last_.hostPath = target.path;
    last_.hostPathKnown = true;
  }
  return last_;
}

}  // namespace kelpod3
