// The case rule of the program's host names, for the floors: a DOS component
// (upper case) names the entry of its host directory whose upper-case form is
// the component, else the one whose DOS form is, the first in byte order among
// equals. Drive D: is KELPOD3_DRIVE_D, a name without a drive is relative to
// the current directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelpod3::bench {

// The names of one host directory indexed by the components they answer to.
class NameIndex {
 public:
  // The listing of `hostDirectory`, or nullopt when it is missing or no
  // directory. One open, getdents64 until it returns nothing, one close.
  static std::optional<NameIndex> list(const std::string& hostDirectory);

  // The host name that `component` (upper case) names, or nullptr.
  const std::string* find(const std::string& component) const;

 private:
  struct Match {
    int rank;  // 0 upper-case form, 1 DOS form
    std::string name;
  };
  void add(const std::string& name);
  void offer(std::string key, int rank, const std::string& name);

  std::unordered_map<std::string, Match> matches_;
};

// Host paths of DOS names through listings that are taken once and kept for
// the run. The last directory of a name is never listed here, since a
// directory that holds a file list is to be listed afresh each time.
class CaseLookup {
 public:
  struct Place {
    std::optional<std::string> hostDirectory;  // nullopt: a directory is missing
    std::string component;                     // the last one, in upper case
  };

  // Where the DOS name `dosName` ("D:\A\B\FILES.BBS") lies: the host
  // directory of "D:\A\B", found through the kept listings of the
  // directories above B (B itself is not listed), and "FILES.BBS".
  Place locate(std::string_view dosName);

  // The host path of a file whose directory holds no file list: the entry
  // its last component names in the kept listing of that directory, else the
  // component itself (the name a created file gets). Fails when the
  // directory is missing.
  std::string file(std::string_view dosName);

 private:
  // The kept listing of `hostDirectory`, listed on first use; nullptr when
  // it is missing or no directory.
  const NameIndex* indexOf(const std::string& hostDirectory);

  std::unordered_map<std::string, std::optional<NameIndex>> indexes_;
};

}  // namespace kelpod3::bench
