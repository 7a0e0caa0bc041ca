// What the opens of the channel table tell about themselves for the notes
// after the run: the last open's DOS full name and host path, what the host
// answered when it failed, and how many trial opens a limit of the host
// struck, by its reason. Recording costs an open no allocation and no host
// call: the host path of an input is looked up only when it is asked for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "errors/run_error.h"
#include "files/dos_name.h"
#include "files/drives.h"
#include "files/host_path.h"
#include "host/host.h"

namespace kelpod3 {

// What the last open tried, whether it succeeded or not: the name's DOS
// full name (empty when the name broke the DOS rules) and the host path it
// came to (empty when it reached none: a device, a missing drive or a
// missing directory).
struct OpenAttempt {
  std::string fullName;
  std::string hostPath;
  bool hostPathKnown = false;  // false until it is looked up
  // What the host answered to a failed open of a file (Ok otherwise).
  HostStatus hostFailure = HostStatus::Ok;
  // A relative name that broke the DOS rules only by the length that the
  // current directory in front of it gave it: that directory as the full
  // name has it ("C:\HOME\..."); empty otherwise.
  std::string longCurrentDirectory;
};

// Opens that tryOpenInput returned as failed because of a limit of the host
// (see isHostLimit), not because the file or its directory is absent: how
// many for each host status.
struct HostShortfall {
  HostStatus reason = HostStatus::Ok;
  int opens = 0;
};

class OpenDiagnostics {
 public:
  // A new open, whose name is not resolved yet.
  void begin();
  // The open's name resolved to `resolved`: a device has no host path.
  void named(const ResolvedName& resolved) {
    last_.fullName.assign(resolved.fullName);
    last_.hostPathKnown = resolved.device;
  }
  void reached(const std::string& hostPath) {
    last_.hostPath = hostPath;
    last_.hostPathKnown = true;
  }
  void failed(HostStatus status) { last_.hostFailure = status; }
  // The name `name` broke the DOS rules with `error`: when it is valid from
  // the root of its drive, the current directory made it too long.
  void unresolved(std::string_view name, const RunError& error, const Drives& drives);
  // A trial open failed: counted when the host's answer was a limit of it.
  void countShortfall();

  // The last open, its host path looked up in `paths` when not known yet.
  const OpenAttempt& lastOpen(HostPathMap& paths);
  // In the order the reasons first struck.
  const std::vector<HostShortfall>& shortfalls() const { return shortfalls_; }

 private:
  OpenAttempt last_;
  std::vector<HostShortfall> shortfalls_;
};

}  // namespace kelpod3
