// Fuzzes name resolution and the mapping of full names onto host files. A
// random fake tree (names of every case and length, links, unreadable
// directories), a working directory and random names: a full name keeps the
// DOS rules below C:'s current directory (which stands as the host names it)
// and resolves to itself, and each lookup agrees with a plain walk of the
// tree that lists every directory and picks exact name, upper-case form, DOS
// form, first in byte order, from the working directory itself for a name in
// or below C:'s current directory: the cache, the exact-path attempts and
// shortcuts change nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "errors/run_error.h"
#include "fake/fake_host.h"
#include "files/dos_form.h"
#include "files/dos_name.h"
#include "files/drives.h"
#include "files/host_path.h"
#include "fuzz/fuzz_check.h"

namespace kelpod3 {
namespace {

constexpr std::size_t kMaxFullName = 129;

const char* const kWorkingDirectories[] = {
    "/", "/BBS", "/home/sysop/bbs", "/deep/abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh",
    ("/deep/abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/"
     "abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh")};

bool forbidden(unsigned char c) {
  return c < 32 || c >= 127 ||
         std::string_view("\"+,:;<=>[]|*?").find(static_cast<char>(c)) != std::string_view::npos;
}

bool separator(char c) {
  return c == '\\' || c == '/';
}

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts(1);
  for (char c : path) {
    if (separator(c)) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// The length of C:'s current directory at the start of `path` (a full name
// without its drive), or 0 when the path is not in or below it.
std::size_t currentDirectoryLength(const Drives& drives, char drive, std::string_view path) {
  if (drive != 'C') return 0;
  const std::string current = drives.currentDirectory('C');
  if (current == "\\" || !path.starts_with(current)) return 0;
  if (path.size() > current.size() && !separator(path[current.size()])) return 0;
  return current.size();
}

// The DOS rule that a component of a full name breaks, or nothing.
const char* brokenRule(const std::string& part) {
  if (part == "." || part == "..") return "no dot components are left";
  if (std::count(part.begin(), part.end(), '.') > 1) return "a component holds at most one dot";
  if (part.find('.') == std::string::npos ? part.size() > 8 : part.find('.') > 8) {
    return "a base name holds at most eight characters";
  }
  for (char c : part) {
    if (forbidden(static_cast<unsigned char>(c))) return "no forbidden character is left";
    if (c >= 'a' && c <= 'z') return "a full name is in upper case";
  }
  return nullptr;
}

// The DOS rules that every resolved file name keeps, below C:'s current
// directory, which stands as the host names it.
void checkFullName(const std::string& fullName, const Drives& drives) {
  require(fullName.size() <= kMaxFullName, "a full name holds at most 129 characters");
  require(fullName.size() >= 2 && fullName[1] == ':', "a full name begins with its drive");
  std::string_view path = std::string_view(fullName).substr(2);
  require(!path.empty() && separator(path[0]), "a full name is absolute");
  path.remove_prefix(currentDirectoryLength(drives, fullName[0], path));
  if (path.empty()) return;
  for (const std::string& part : components(path.substr(1))) {
    if (const char* rule = brokenRule(part)) require(false, rule);
  }
}

HostPath hostPathOf(HostPathKind kind, std::string path) {
  HostPath found;
  found.kind = kind;
  found.path = std::move(path);
  return found;
}

// The walk the mapping must agree with: every directory listed, no cache,
// from the working directory itself for a name in or below C:'s current
// directory, else from the drive's root. `unlisted`: the last directory the
// walk came to was taken by its exact name from a directory that cannot be
// listed.
HostPath walk(Host& host, const Drives& drives, std::string_view fullName,
              const std::string& workingDirectory, bool& unlisted) {
  unlisted = false;
  if (!drives.exists(fullName[0])) return {};
  const std::string_view below = fullName.substr(2);
  const std::size_t current = currentDirectoryLength(drives, fullName[0], below);
  std::string directory = current > 0 ? workingDirectory : drives.hostRoot(fullName[0]);
  std::vector<std::string> parts = components(below.substr(current));
  std::erase(parts, std::string());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    HostResult<std::vector<std::string>> names = host.files.listDirectory(kWholePath, directory);
    if (names.status == HostStatus::NotFound || names.status == HostStatus::NoSuchDirectory) {
      unlisted = unlisted && names.status == HostStatus::NotFound;
      return {};
    }
    unlisted = !names.ok();
    std::string chosen = names.ok() ? std::string() : part;
    std::tuple<int, std::string> best{3, std::string()};
    for (const std::string& name : names.value) {
      std::string upper = name;
      for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
      const int rank = name == part ? 0 : upper == part ? 1 : dosForm(name) == part ? 2 : 3;
      if (rank < 3 && std::tuple(rank, name) < best) best = {rank, name};
    }
    if (std::get<0>(best) < 3) chosen = std::get<1>(best);
    const std::string path =
        (directory == "/" ? "" : directory) + "/" + (chosen.empty() ? part : chosen);
    if (chosen.empty()) {
      if (i + 1 < parts.size()) return {};
      return hostPathOf(HostPathKind::NewName, path);
    }
    directory = path;
  }
  if (host.files.pathInfo(kWholePath, directory).kind != PathKind::Missing) unlisted = false;
  return hostPathOf(HostPathKind::Found, directory);
}

bool operator==(const HostPath& left, const HostPath& right) {
  return left.kind == right.kind &&
         (left.kind == HostPathKind::NoDirectory || left.path == right.path);
}

// Whether an input open of the name agrees with the walk: a file the mapping
// reaches, openable or not, is Found; a missing one NewName; a name taken
// unlisted from a directory that cannot be listed and not there is refused.
bool openAgrees(Host& host, HostPathMap& paths, const std::string& fullName, const HostPath& walked,
                bool unlisted) {
  const HostResult<OpenedFile> opened = paths.openForReading(fullName);
  if (opened.ok()) host.files.closeFile(opened.value.handle);
  if (unlisted) return opened.status == HostStatus::AccessDenied;
  switch (walked.kind) {
    case HostPathKind::NoDirectory:
      return opened.status == HostStatus::NoSuchDirectory;
    case HostPathKind::NewName:
      return opened.status == HostStatus::NotFound;
    case HostPathKind::Found:
      break;
  }
  // A dangling link is found by its name but opens as missing.
  if (host.files.pathInfo(kWholePath, walked.path).kind == PathKind::Missing) {
    return opened.status == HostStatus::NotFound;
  }
  return opened.status != HostStatus::NotFound && opened.status != HostStatus::NoSuchDirectory;
}

std::string hostName(FuzzedDataProvider& input) {
  std::string name = input.ConsumeRandomLengthString(14);
  std::erase(name, '/');
  std::erase(name, '\0');
  // GCC 12 takes the assignment of a literal for an overlapping copy and warns
  // (-Wrestrict) in optimised builds: a false alarm of its own.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
  if (name.empty() || name == "." || name == "..") name = "x";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  return name;
}

// The same name with the case of some letters changed, as a host that tells
// case apart may hold beside it.
std::string caseTwin(std::string name, std::uint8_t mask) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if ((mask >> (i % 8) & 1) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      name[i] = static_cast<char>(c ^ 0x20);
    }
  }
  return name;
}

// Files, directories and links under the roots of C: and D:, some of them
// case twins of the one planted before; returns the host paths planted.
std::vector<std::string> plantTree(FakeHost& host, FuzzedDataProvider& input) {
  std::vector<std::string> directories = {"/", "/d", "/BBS"};
  std::set<std::string> planted(directories.begin(), directories.end());
  host.files.addDirectory("/d");
  host.files.addDirectory("/BBS");
  std::vector<std::string> paths;
  std::string parent = "/";
  std::string name;
  const int entries = input.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < entries; ++i) {
    if (!name.empty() && input.ConsumeBool()) {
      name = caseTwin(name, input.ConsumeIntegral<std::uint8_t>());
    } else {
      parent = directories[input.ConsumeIntegralInRange<std::size_t>(0, directories.size() - 1)];
      name = hostName(input);
    }
    const std::string path = (parent == "/" ? "" : parent) + "/" + name;
    if (!planted.insert(path).second || host.files.exists(path)) continue;
    paths.push_back(path);
    switch (input.ConsumeIntegralInRange(0, 4)) {
      case 0:
        host.files.addFile(path, "file");
        break;
      case 1:
        host.files.addDirectory(path);
        directories.push_back(path);
        break;
      case 2:
        host.files.addDirectory(path);
        host.files.setUnreadable(path);
        directories.push_back(path);
        break;
      case 3:
        host.files.addSymlink(
            path,
            directories[input.ConsumeIntegralInRange<std::size_t>(0, directories.size() - 1)]);
        break;
      default:
        host.files.addSymlink(path, path);  // a loop
        break;
    }
  }
  return paths;
}

// A DOS name for a planted host path: its components in upper case, on D:
// under /d and on C: elsewhere.
std::string dosNameOf(const std::string& hostPath) {
  const bool onD = hostPath.starts_with("/d/");
  std::string name = onD ? "D:" : "C:";
  for (char c : std::string_view(hostPath).substr(onD ? 2 : 0)) {
    name += c == '/' ? '\\' : c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  return name;
}

}  // namespace
}  // namespace kelpod3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpod3;
  FuzzedDataProvider input(data, size);
  FakeHost host;
  const char* workingDirectory = input.PickValueInArray(kWorkingDirectories);
  host.files.addDirectory(workingDirectory);
  host.files.setCurrentDirectory(workingDirectory);
  if (input.ConsumeBool()) host.environment.set("KELPOD3_DRIVE_D", "/d");
  if (input.ConsumeBool()) host.environment.set("KELPOD3_DRIVE_E", "/missing");
  const std::vector<std::string> planted = plantTree(host, input);
  const Drives drives = Drives::fromHost(host);
  HostPathMap paths(host, drives);

  // The names to resolve: one a line, then a name for every planted path.
  std::vector<std::string> names;
  const std::string lines = input.ConsumeRemainingBytesAsString();
  for (std::size_t start = 0; start <= lines.size();) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    names.push_back(lines.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& path : planted) names.push_back(dosNameOf(path));
  for (const std::string& name : names) {
    ResolvedName resolved;
    try {
      resolved = resolveName(name, drives);
    } catch (const RunError& error) {
      require(error.number == 52 || error.number == 64 || error.number == 68,
              "a name is refused with 52, 64 or 68");
      continue;
    }
    if (resolved.device) {
      require(resolved.fullName.size() == 5 && resolved.fullName[4] == ':', "a device word");
      continue;
    }
    checkFullName(resolved.fullName, drives);
    require(resolveName(resolved.fullName, drives).fullName == resolved.fullName,
            "a full name resolves to itself");
    bool unlisted = false;
    const HostPath walked = walk(host, drives, resolved.fullName, workingDirectory, unlisted);
    require(paths.lookUp(resolved.fullName) == walked, "the mapping finds what the walk finds");
    require(openAgrees(host, paths, resolved.fullName, walked, unlisted),
            "an input open finds what the walk finds");
  }
  return 0;
}
