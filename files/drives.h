// The drive table: which drive letters exist, the host directory that is each
// drive's root, and each drive's current directory in DOS form ("\" for the
// root, else "\HOME\SYSOP"). C: is the current drive; drive letters are upper
// case. Reading the table from the environment also gives the notes on drive
// variables that were set but could not be used as they stand.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"

namespace kelpod3 {

// Drive C: can have no current directory: the working directory cannot be
// found (it was removed) or lies outside the root that KELPOD3_DRIVE_C gives
// drive C:. what() is the message for the user.
class NoCurrentDirectory : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Drives {
 public:
  struct Drive {
    std::string hostRoot;          // a host directory; no trailing "/" except for "/"
    std::string currentDirectory;  // DOS form
    // C: only, and empty when not known: the host's working directory, which
    // C:'s current directory is.
    std::string workingDirectory = {};
  };

  static constexpr char kCurrentDrive = 'C';

  // A letter X (A to Z) is mapped by the environment variable KELPOD3_DRIVE_X,
  // or KELPOD3_DRIVE_x when the upper-case one is not set; an empty value
  // counts as not set. The value must be an absolute path of an existing
  // directory; any other value is left out with a note. C: is the host root
  // "/" unless mapped, and its current directory is the working directory
  // relative to C:'s root (found by the identity of the directories, so a
  // root reached through a symbolic link counts); NoCurrentDirectory when
  // the working directory cannot be found or is not inside it. Every other
  // drive exists only when mapped, and its current directory is its root.
  static Drives fromHost(Host& host);

  explicit Drives(std::map<char, Drive> drives, std::vector<std::string> notes = {})
      : drives_(std::move(drives)), notes_(std::move(notes)) {}

  char currentDrive() const { return kCurrentDrive; }
  bool exists(char drive) const { return drives_.count(drive) != 0; }
  // Error 76 for a drive that does not exist: nothing on it can be found.
  std::string hostRoot(char drive) const;
  // Error 68 for a drive that does not exist.
  std::string currentDirectory(char drive) const;
  // The host path of the working directory, which the current drive's
  // current directory is (empty when not known).
  const std::string& workingDirectory() const;
  // One line for each drive variable that was not used as it stands.
  const std::vector<std::string>& notes() const { return notes_; }

  // "/home/sysop/bbs" -> "\HOME\SYSOP\BBS", "/" -> "\".
  static std::string dosDirectory(std::string_view hostDirectory);

 private:
  std::map<char, Drive> drives_;
  std::vector<std::string> notes_;
};

}  // namespace kelpod3
