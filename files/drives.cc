#include "files/drives.h"

#include <optional>
#include <string_view>
#include <utility>

#include "errors/run_error.h"
#include "files/ascii_case.h"
#include "files/long_path.h"

namespace kelpod3 {

namespace {

constexpr std::string_view kDriveVariable = "KELPOD3_DRIVE_";

struct DriveVariable {
  std::string name;
  std::string value;
};

// Keeps the last remaining character, so "///" becomes "/" and not an empty path, while "/srv/d//"
// becomes "/srv/d". currentDirectoryBelow relies on this form when it appends "/" to a root.
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Treating an empty value as not set also guarantees unusableRoot a first character to look at.
std::optional<std::string> nonEmptyVariable(Host& host, const std::string& name) {
  const std::optional<std::string_view> value = host.environment.find(name);
  if (!value || value->empty()) return std::nullopt;
  return std::string(*value);
}

// The variable that maps `letter`: the upper-case one, else the lower-case
// one. A lower-case variable that is set gets a note either way: ignored
// where the upper-case one is set too, whatever the two values.
std::optional<DriveVariable> driveVariable(Host& host, char letter,
                                           std::vector<std::string>& notes) {
  const std::string upperName = std::string(kDriveVariable) + letter;
  const std::string lowerName = std::string(kDriveVariable) + static_cast<char>(letter - 'A' + 'a');
  const std::optional<std::string> upper = nonEmptyVariable(host, upperName);
  const std::optional<std::string> lower = nonEmptyVariable(host, lowerName);
  if (lower && upper) {
    notes.push_back(lowerName + " is ignored: " + upperName + " is set as well and wins");
  } else if (lower) {
    notes.push_back(lowerName + " is read as " + upperName + " (drive letters have no case)");
  }
  if (upper) return DriveVariable{upperName, *upper};
  if (lower) return DriveVariable{lowerName, *lower};
  return std::nullopt;
}

// Why `value` cannot be the root of a drive, or nullopt when it can.
std::optional<std::string_view> unusableRoot(Host& host, const std::string& value) {
  if (value.front() != '/') return "not an absolute path";
  switch (pathInfoOf(host.files, value).kind) {
    case PathKind::Directory:
      return std::nullopt;
    case PathKind::Missing:
      return "no such directory";
    case PathKind::File:
    case PathKind::Other:
      break;
  }
  return "not a directory";
}

// The variable that maps `letter` with a usable root as its value (without
// trailing slashes), or nullopt; an unusable root gets a note.
std::optional<DriveVariable> mappedRoot(Host& host, char letter, std::vector<std::string>& notes) {
  std::optional<DriveVariable> variable = driveVariable(host, letter, notes);
  if (!variable) return std::nullopt;
  if (const std::optional<std::string_view> why = unusableRoot(host, variable->value)) {
    const std::string drive = std::string(1, letter) + ":";
    // The outcome differs because driveC falls back to "/" when it gets no mapping, whereas
    // fromHost enters no drive for another letter. The wording has to stay in step with both.
    const std::string outcome = letter == Drives::kCurrentDrive
                                    ? "drive C: is the host's root /"
                                    : "drive " + drive + " does not exist";
    notes.push_back(variable->name + "=" + variable->value + " is ignored (" + std::string(*why) +
                    "): " + outcome);
    return std::nullopt;
  }
  // Stripped only now, so that a note above quotes the value exactly as it was set.
  variable->value = withoutTrailingSlashes(std::move(variable->value));
  return variable;
}

// "/a/b" gives "/a", and "/a" gives "/". The root is its own parent, and a path without a slash
// also gives "/", so repeated calls always arrive at "/", where the loop in currentDirectoryBelow
// stops.
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The working directory as a DOS directory of the drive whose root is
// `root`, or nullopt when it lies outside. A root that names the working
// directory or one of its parents by another path (a symbolic link) is found
// by its identity.
std::optional<std::string> currentDirectoryBelow(Host& host, const std::string& root,
                                                 const std::string& working) {
  if (root == "/") return Drives::dosDirectory(working);
  if (working == root) return "\\";
  if (working.starts_with(root + "/")) return Drives::dosDirectory(working.substr(root.size()));
  const FileId rootId = pathInfoOf(host.files, root).id;
  for (std::string ancestor = working;; ancestor = parentOf(ancestor)) {
    const PathInfo info = host.files.pathInfo(kWholePath, ancestor);  // no longer than getcwd's
    if (info.kind == PathKind::Directory && info.id == rootId) {
      if (ancestor == working) return "\\";
      return Drives::dosDirectory(ancestor == "/" ? working : working.substr(ancestor.size()));
    }
    if (ancestor == "/") return std::nullopt;
  }
}

// The process's working directory, which must exist.
std::string workingDirectory(Host& host) {
  HostResult<std::string> working = host.files.currentDirectory();
  if (working.ok()) return std::move(working.value);
  throw NoCurrentDirectory(working.status == HostStatus::AccessDenied
                               ? "the working directory cannot be found: a directory above it "
                                 "refuses the search"
                               : "the working directory cannot be found: it was removed");
}

Drives::Drive driveC(Host& host, std::vector<std::string>& notes) {
  const std::string working = workingDirectory(host);
  const std::optional<DriveVariable> mapping = mappedRoot(host, Drives::kCurrentDrive, notes);
  if (!mapping) return Drives::Drive{"/", Drives::dosDirectory(working), working};
  std::optional<std::string> current = currentDirectoryBelow(host, mapping->value, working);
  if (!current) {
    throw NoCurrentDirectory("the working directory " + working +
                             " lies outside drive C:, whose root " + mapping->name + " sets to " +
                             mapping->value);
  }
  return Drives::Drive{mapping->value, std::move(*current), working};
}

}  // namespace

// An exception from driveC passes through, so the caller gets either a table that includes C: or
// no table at all.
Drives Drives::fromHost(Host& host) {
  std::vector<std::string> notes;
  std::map<char, Drive> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter == kCurrentDrive) {
      drives[letter] = driveC(host, notes);
    } else if (const std::optional<DriveVariable> mapping = mappedRoot(host, letter, notes)) {
      drives[letter] = Drive{mapping->value, "\\"};
    }
  }
  return Drives(std::move(drives), std::move(notes));
}

std::string Drives::hostRoot(char drive) const {
  const auto found = drives_.find(drive);
  if (found == drives_.end()) raiseError(Error::PathNotFound);
  return found->second.hostRoot;
}

// The lookup is exact, so the letter must be upper case already; resolveName converts it before
// calling.
std::string Drives::currentDirectory(char drive) const {
  const auto found = drives_.find(drive);
  if (found == drives_.end()) raiseError(Error::DeviceUnavailable);
  return found->second.currentDirectory;
}

const std::string& Drives::workingDirectory() const {
  static const std::string kUnknown;
  const auto found = drives_.find(kCurrentDrive);
  return found == drives_.end() ? kUnknown : found->second.workingDirectory;
}

// Expects a path that begins with "/". Only slashes and letter case change: a component longer
// than eight characters stays whole, and resolveName puts it in front of relative names as it is,
// checking just the total length.
std::string Drives::dosDirectory(std::string_view hostDirectory) {
  std::string dos;
  for (const char c : hostDirectory) dos += c == '/' ? '\\' : upperCase(c);
  return dos;
}

}  // namespace kelpod3
