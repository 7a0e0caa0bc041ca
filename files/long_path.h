// A host path longer than the host takes whole, reached one component at a
// time: each directory on the way opened from the handle of the one before.
// The one walk of the kind: every other call below a long path is resolved
// from a directory handle near its end (files/host_path.h).
#pragma once

#include <string>

#include "host/host.h"

namespace kelpod3 {

// A handle on the directory `path` (absolute, or from the working
// directory), opened component by component; the handles on the way are
// closed. Fails as the first step that fails.
HostResult<DirectoryHandle> openDirectoryByComponents(FileSystem& files, const std::string& path);

// What the absolute `path` names, links followed, also when it is longer
// than the host takes whole: a path that names nothing as a whole is asked
// for again from a handle on its parent, opened component by component.
PathInfo pathInfoOf(FileSystem& files, const std::string& path);

}  // namespace kelpod3
