// Finding and opening the host file of a resolved DOS name
// ("C:\HOME\SYSOP\BBS\FILES.BBS"). Each component is matched in its host
// directory by exact name, else by upper-case form, else by DOS form; among
// equal matches the first name in byte order wins (files/listing.h). The host
// directories that names pass through are remembered for the run as plain
// data (files/directory_cache.h): for each DOS directory its host path, its
// listing (within a budget) and, for a few of them, a handle that opens below
// it are resolved from (files/handle_cache.h). Nothing remembered ever makes
// an open fail: the handles kept stay within the host's handle limit and are
// given back when an open finds no free handle. C:'s current directory is the
// host's working directory itself, remembered from the start: a name in or
// below it is resolved from the working directory, never by a walk from C:'s
// root.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/directory_cache.h"
#include "files/drives.h"
#include "files/handle_cache.h"
#include "files/listing.h"
#include "host/host.h"

namespace kelpod3 {

enum class HostPathKind {
  Found,        // `path` is the file to open
  NewName,      // every directory was found, the last component was not
  NoDirectory,  // a directory of the name could not be found (`failure`)
};

struct HostPath {
  HostPathKind kind = HostPathKind::NoDirectory;
  // Found: the host path to open. NewName: the path a created file gets,
  // the last component itself as its name.
  std::string path;
  // NoDirectory: NoSuchDirectory when a directory is missing or no
  // directory, AccessDenied when a name entered through a directory that
  // cannot be listed is not there, else the host's failure (no free handle,
  // an I/O error).
  HostStatus failure = HostStatus::NoSuchDirectory;
  // Found and NewName: the DOS directory that holds the file and the file's
  // host name in it, which the map's opens of an output start from.
  std::string directoryKey;
  std::string name;
};

// Names against the host. The directories above the one that holds a name's
// last component are found through their remembered listings; the directory
// that holds it is found in its parent's listing but never listed for keeps.
// An input open tries the last component's exact name there first and lists
// that directory afresh only when it is missing, so a file added, removed or
// grown during the run is seen at its next open. Listings are kept within
// about 2 MiB (one that does not fit drops the others). Handles are kept on
// the parents of the directories that hold opened files, at most a quarter
// of the host's handle limit (64 at most), the least recently used given
// back first; a path too long for the host is reached from the handle of a
// directory on its way. A directory that cannot be listed (search without
// read permission) is searched by the component's exact name only: when that
// name is not there, the answer is AccessDenied, for the name may be there in
// another case. A listing that fails for any other reason than a missing
// directory (no free handle, an I/O error) is no answer about the names: the
// failure is returned and nothing of it is remembered. A directory renamed
// or replaced during the run may still be reached as it was found.
class HostPathMap {
 public:
  HostPathMap(Host& host, const Drives& drives);
  // Gives back the directory handles it holds while the remembered
  // directories that hold them are still there.
  ~HostPathMap();
  HostPathMap(const HostPathMap&) = delete;
  HostPathMap& operator=(const HostPathMap&) = delete;

  // Opens the existing file `fullName` for reading. NotFound: its directory
  // exists, the file does not; NoSuchDirectory: a directory of the name is
  // missing, no directory, or the drive does not exist; AccessDenied: a name
  // searched in a directory that cannot be listed is not there; else the
  // host's failure.
  HostResult<OpenedFile> openForReading(std::string_view fullName);
  // Where an output of `fullName` is, or would be created.
  HostPath lookUp(std::string_view fullName);
  // Opens the file that lookUp found for writing, without cutting it off,
  // and creates it when it is new: both from a handle on the directory that
  // holds it (or one on its way), so that a path longer than the host takes
  // whole is reached too.
  HostResult<OpenedFile> openForWriting(const HostPath& target);
  HostStatus createFile(const HostPath& target);
  // What the file that lookUp found is (links followed), asked from a handle
  // on its directory where one can be held.
  PathInfo pathInfo(const HostPath& target);
  // The program created a file: no remembered listing may hide it, under
  // this name or any other that reaches its directory (another drive, a
  // symbolic link), so every listing is asked for afresh when next needed.
  void noteCreated();

 private:
  // Where a host call is resolved from: a handle and the path below it
  // (valid until the next anchorOf).
  struct Anchor {
    DirectoryHandle base;
    const std::string& path;
  };

  // Where the last component of a name lies: the remembered directory
  // `above` and the directory below it that holds the component (empty:
  // `above` itself). The names are views into the name placed and into the
  // kept listing of `above`: they hold until the next walk.
  struct Place {
    Directory* above = nullptr;
    std::string_view holder;
    std::string_view component;
    bool holderUnverified = false;  // taken by its exact name, unlisted
  };

  // Null when a directory is missing.
  Directory* directoryOf(char drive, const std::vector<std::string_view>& parts, std::size_t depth);
  std::optional<Place> placeOf(std::string_view fullName);
  std::optional<Place> placeBelowLastAbove(std::string_view fullName);
  const Listing* listingOf(Directory& directory);
  // The listing of the directory `below` (empty: `directory` itself), or
  // nullopt with the reason in walkFailure_; `unverified`: that directory
  // was taken by its exact name from a directory that cannot be listed.
  std::optional<Listing> listAfresh(Directory& directory, const std::string& below,
                                    bool unverified);
  HostResult<OpenedFile> openBelow(Directory& directory, const std::string& below);
  Anchor anchorOf(Directory& directory, const std::string& below);
  // Runs `call` on the anchor of a path below `directory`, from a handle on
  // it when the whole path is too long for the host.
  template <typename Call>
  auto anchored(Directory& directory, const std::string& below, Call call);
  // Runs `call` on the anchor of an output that lookUp found, from a handle
  // on its directory where one can be held.
  template <typename Call>
  auto atTarget(const HostPath& target, Call call);
  bool holdHandle(Directory& directory);
  void rememberWorkingDirectory();
  void forgetWhenTooMany();

  Host& host_;
  const Drives& drives_;
  HandleCache handles_;
  DirectoryCache directories_;  // by DOS directory
  // Why the last walk through the directories of a name found none: see
  // HostPath::failure.
  HostStatus walkFailure_ = HostStatus::NoSuchDirectory;
  // The DOS directories that are the working directory and their number of
  // components (none and 0 when it is C:'s root or not known).
  std::vector<std::string> workingKeys_;
  std::size_t workingDepth_ = 0;
  // Room for the components and directory key of a name, kept between calls.
  std::vector<std::string_view> parts_;
  // The directory above the holder of the name placed last, and that name's
  // text up to the holder: the next file list mostly lies there as well.
  Directory* lastAbove_ = nullptr;
  std::string lastAboveText_;
  std::string key_;
  std::string belowRoom_;   // the path of a file below a remembered directory
  std::string anchorRoom_;  // a path composed for an anchor
};

}  // namespace kelpod3
