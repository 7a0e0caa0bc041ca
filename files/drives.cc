#include "files/drives.h"

#include <optional>
#include <utility>

#include "files/ascii_case.h"
#include "errors/run_error.h"

namespace kelpod3 {

namespace {

constexpr std::string_view kDriveVariable = "KELPOD3_DRIVE_";

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

Drives Drives::fromHost(Host& host) {
  std::map<char, Drive> drives;
  drives[kCurrentDrive] = Drive{"/", dosDirectory(host.currentDirectory())};
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter == kCurrentDrive) continue;
    const std::optional<std::string> root = host.environment(std::string(kDriveVariable) + letter);
    if (root && !root->empty()) drives[letter] = Drive{withoutTrailingSlashes(*root), "\\"};
  }
  return Drives(std::move(drives));
}

std::string Drives::hostRoot(char drive) const {
  const auto found = drives_.find(drive);
  if (found == drives_.end()) raiseError(Error::PathNotFound);
  return found->second.hostRoot;
}

std::string Drives::currentDirectory(char drive) const {
  const auto found = drives_.find(drive);
  if (found == drives_.end()) raiseError(Error::DeviceUnavailable);
  return found->second.currentDirectory;
}

std::string Drives::dosDirectory(std::string_view hostDirectory) {
  std::string dos;
  for (const char c : hostDirectory) dos += c == '/' ? '\\' : upperCase(c);
  return dos;
}

}  // namespace kelpod3
