// Finding the host file of a resolved DOS name ("C:\HOME\SYSOP\BBS\FILES.BBS").
// Each component is matched in its host directory by exact name, else by
// upper-case form, else by DOS form; among equal matches the first name in
// byte order wins. Listings of the directories passed through are cached, so
// lookups stay cheap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/host.h"
#include "files/drives.h"

namespace kelpod3 {

// The DOS form of a host name: letters a to z in upper case and, when the
// part before the first "." is longer than eight characters, a "." after its
// eighth character ("mybbsfiles" -> "MYBBSFIL.ES", "readme.txt" ->
// "README.TXT"). A long base with an extension ("longname1.txt" ->
// "LONGNAME.1.TXT") or a name of several dots gets a form with two dots,
// which no resolved name has: such host names are reached by no DOS name.
std::string dosForm(std::string_view hostName);

enum class HostPathKind {
  Found,        // `path` is the file to open
  NewName,      // every directory was found, the last component was not
  NoDirectory,  // a directory of the name is missing or is not a directory
};

struct HostPath {
  HostPathKind kind = HostPathKind::NoDirectory;
  // Found: the host path to open. NewName: the path a created file gets,
  // the last component itself as its name.
  std::string path;
  // What the lookup learned of the file when it asked the host about it.
  std::optional<PathInfo> info;
};

// What opening the exact host path of a name (exactPath) already showed.
enum class ExactAttempt {
  None,              // it was not tried
  FileMissing,       // its directory exists, its last component does not
  DirectoryMissing,  // a directory of it is missing or is not a directory
};

// Looks names up against the host. The first attempt at a directory that is
// not cached yet is the exact path of the rest of the name (one pathInfo),
// unless that is the exact path already tried; only on a miss is the
// directory listed. After a FileMissing attempt only the exact directory of
// the last component is listed. The listings of directories a lookup passes
// through are kept for the run within a budget of about 2 MiB: a listing
// that does not fit drops the kept ones, so that a run over many large
// directories stays small. The listing of the directory that holds the last
// component is used once, so that a file another program adds there is seen
// and a run over many area directories keeps no listing of theirs. A
// directory that cannot be listed is entered by the component's exact name.
class HostPathMap {
 public:
  HostPathMap(Host& host, const Drives& drives);

  // The host path of `fullName` with every component as it is, or nullopt
  // for a drive that does not exist. Asks the host nothing.
  std::optional<std::string> exactPath(std::string_view fullName) const;
  HostPath lookUp(std::string_view fullName, ExactAttempt attempt = ExactAttempt::None);
  // Adds a file the program created to the cached listing of its directory.
  void noteCreated(const std::string& path);

 private:
  // One directory's names indexed by every key a component can match.
  class Listing {
   public:
    // Room is made for `names` names.
    Listing(bool listable, std::size_t names);
    bool listable() const { return listable_; }
    void add(std::string name);
    const std::string* find(const std::string& component) const;
    // About the memory the listing holds.
    std::size_t bytes() const { return bytes_; }

   private:
    struct Match {
      int rank;  // 0 exact name, 1 upper-case form, 2 DOS form
      std::uint32_t name;
    };
    void offer(std::string key, int rank, std::uint32_t name);

    bool listable_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, Match> matches_;
    std::size_t bytes_ = 0;
  };

  static constexpr std::size_t kCacheBudget = std::size_t{2} << 20;

  // The listing of `directory`, or nullopt when it is missing or no directory.
  std::optional<Listing> listDirectory(const std::string& directory);
  // Caches the listing of a directory passed through, within the budget.
  const Listing& keep(const std::string& directory, Listing listing);

  Host& host_;
  const Drives& drives_;
  std::unordered_map<std::string, Listing> cache_;
  std::size_t cachedBytes_ = 0;
};

}  // namespace kelpod3
