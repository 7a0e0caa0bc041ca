/*
 * Opens a directory by walking its path with one handle held between steps, and uses that walk to
 * ask again about a path whose direct query reports Missing.
 */
#include "files/long_path.h"

namespace kelpod3 {

HostResult<DirectoryHandle> openDirectoryByComponents(FileSystem& files, const std::string& path) {
  HostResult<DirectoryHandle> at =
      files.openDirectory(kWholePath, path.starts_with('/') ? "/" : ".");
  for (std::size_t start = 0; at.ok() && start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // Empty components are skipped: "/a//b/" opens "/", then "a", then "b".
    if (end > start) {
      const HostResult<DirectoryHandle> next =
          files.openDirectory(at.value, path.substr(start, end - start));
      // Closed whether or not the next open worked, so a failed step leaves no handle behind and
      // its status becomes the result.
      files.closeDirectory(at.value);
      at = next;
    }
    start = end + 1;
  }
  return at;
}

PathInfo pathInfoOf(FileSystem& files, const std::string& path) {
  const PathInfo whole = files.pathInfo(kWholePath, path);
  const std::size_t slash = path.rfind('/');
  if (whole.kind != PathKind::Missing || slash == std::string::npos || slash == 0) return whole;
  const HostResult<DirectoryHandle> parent =
      openDirectoryByComponents(files, path.substr(0, slash));
  if (!parent.ok()) return whole;
  const PathInfo info = files.pathInfo(parent.value, path.substr(slash + 1));
  files.closeDirectory(parent.value);
  return info;
}

}  // namespace kelpod3
