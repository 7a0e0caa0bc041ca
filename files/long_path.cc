#include "files/long_path.h"

namespace kelpod3 {

HostResult<DirectoryHandle> openDirectoryByComponents(FileSystem& files, const std::string& path) {
  HostResult<DirectoryHandle> at =
      files.openDirectory(kWholePath, path.starts_with('/') ? "/" : ".");
  for (std::size_t start = 0; at.ok() && start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      const HostResult<DirectoryHandle> next =
          files.openDirectory(at.value, path.substr(start, end - start));
      files.closeDirectory(at.value);
      at = next;
    }
    start = end + 1;
  }
  return at;
}

}  // namespace kelpod3
