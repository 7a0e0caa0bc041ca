// The drive table: which drive letters exist, the host directory that is each
// drive's root, and each drive's current directory in DOS form ("\" for the
// root, else "\HOME\SYSOP"). C: is the current drive; drive letters are upper case.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "host/host.h"

namespace kelpod3 {

class Drives {
 public:
  struct Drive {
    std::string hostRoot;          // a host directory; no trailing "/" except for "/"
    std::string currentDirectory;  // DOS form
  };

  static constexpr char kCurrentDrive = 'C';

  // C: is the host root "/" with the process's working directory as its
  // current directory. Another letter X (A to Z) is a drive only when the
  // environment variable KELPOD3_DRIVE_X is set and not empty: its value is
  // the drive's root, taken as it is, and the root is its current directory.
  // KELPOD3_DRIVE_C is not read.
  static Drives fromHost(Host& host);

  explicit Drives(std::map<char, Drive> drives) : drives_(std::move(drives)) {}

  char currentDrive() const { return kCurrentDrive; }
  bool exists(char drive) const { return drives_.count(drive) != 0; }
  // Error 76 for a drive that does not exist: nothing on it can be found.
  std::string hostRoot(char drive) const;
  // Error 68 for a drive that does not exist.
  std::string currentDirectory(char drive) const;

  // "/home/sysop/bbs" -> "\HOME\SYSOP\BBS", "/" -> "\".
  static std::string dosDirectory(std::string_view hostDirectory);

 private:
  std::map<char, Drive> drives_;
};

}  // namespace kelpod3
