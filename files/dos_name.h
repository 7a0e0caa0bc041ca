// Resolving a DOS file name into its full name: drive letter, "\" or "/"
// separated path from the root, upper case, at most 129 characters, each
// component at most one "." with a base of at most eight characters.
#pragma once

#include <string>
#include <string_view>

#include "files/drives.h"

namespace kelpod3 {

// The longest full name of a file.
inline constexpr std::size_t kMaxFullName = 129;

struct ResolvedName {
  // For a file: drive, ":" and the path from the root, such as
  // "C:\HOME\SYSOP\BBS\KELPOD3.CFG". For a device: the upper-case device
  // word with its colon, such as "COM1:".
  std::string fullName;
  bool device = false;
};

// Resolves `name` against the current drive and the drives' current
// directories. A name whose first four characters are KYBD, SCRN, CONS, COM1,
// COM2, LPT1, LPT2, LPT3 or PIPE in any case, followed by ":", names a device.
// Otherwise:
// - a relative name gets the current directory of its drive in front;
// - letters a to z become upper case; every other byte stays, "/" included,
//   and "/" separates components just as "\" does;
// - a component "." is dropped, a component ".." drops the one before it, and
//   at the end of the name they take the separator before them with them
//   unless it is the root's ("C:\A\." is "C:\A", "C:\A\.." is "C:\");
// - a base name that reaches a ninth character gets a "." before it, so
//   "MYBBSFILES" becomes "MYBBSFIL.ES".
// Errors: 52 for the empty name; 68 for a relative name on a drive that does
// not exist; 64 for a control byte, a byte from 127 up, one of " + , : ; < =
// > [ ] |, a second "." in a component, a component of three or more dots or
// ".." followed by more, a ".." above the root, a full name longer than 129
// characters, and a "*" or "?" anywhere. An absolute name on a drive that does
// not exist resolves; finding it on the host fails later.
ResolvedName resolveName(std::string_view name, const Drives& drives);
// The same into `resolved`, whose room is kept from call to call; when it
// raises, `resolved` holds no name of use.
void resolveName(std::string_view name, const Drives& drives, ResolvedName& resolved);

}  // namespace kelpod3
