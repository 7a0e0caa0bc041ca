/*
 * Turns what is known about the run's files into plain sentences for the run's notes. Each role
 * has one slot: opening() fills in the name asked for, opened() the result of the open, and the
 * methods that write notes read the slot later. Details that no slot holds come from the run state
 * and from the channels' record of the last open. The helpers at the top only choose words and
 * quote paths.
 */
#include "conversion/file_notes.h"

#include <algorithm>
#include <string_view>

#include "conversion/channel_numbers.h"

namespace kelpod3 {

namespace {

const char* roleName(FileRole role) {
  switch (role) {
    case FileRole::Configuration:
      return "the configuration file";
    case FileRole::Listing:
      return "the area listing";
    case FileRole::AreaFile:
      return "the area file";
    case FileRole::RequestFile:
      return "the request file";
    case FileRole::Log:
      return "the log";
    case FileRole::FileList:
      return "the file list";
    case FileRole::None:
      break;
  }
  return "";
}

const char* stepName(FileStep step) {
  switch (step) {
    case FileStep::Open:
      return "opening";
    // Both kinds of read share one word; noteFatalEnd() tells them apart by the line or area it
    // appends.
    case FileStep::Read:
    case FileStep::ReadArea:
      return "reading";
    case FileStep::Write:
      return "writing";
    case FileStep::Measure:
      return "measuring";
    case FileStep::Close:
      return "closing";
  }
  return "";
}

// A host path as a shell word: itself when it is plain, else in single
// quotes, or as $'...' with its control bytes escaped when it holds any.
std::string shellWord(const std::string& path) {
  if (path.find_first_not_of(
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+") ==
      std::string::npos) {
    return path;
  }
  const bool controls = std::any_of(path.begin(), path.end(), [](char c) {
    return isControlByte(static_cast<unsigned char>(c));
  });
  // Going byte by byte puts the extra backslash only before the path's own backslashes and quotes,
  // not before those that escaping a control byte brings in.
  if (controls) {
    std::string word = "$'";
    for (char c : path) {
      if (c == '\\' || c == '\'') word += '\\';
      word += escapeControlBytes(std::string_view(&c, 1));
    }
    return word + "'";
  }
  std::string word = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the word, adds \' and reopens
  // it: it's becomes 'it'\''s'.
  for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// "(C:\BBS\AREAS.BBS, host path /bbs/AREAS.BBS)", as far as the open came.
std::string attemptText(const OpenAttempt& attempt) {
  if (!attempt.longCurrentDirectory.empty()) {
    return "(a valid name, but the current directory " + attempt.longCurrentDirectory +
           " in front of it makes it longer than 129 characters: KELPOD3_DRIVE_C set to a "
           "directory above the working directory shortens it)";
  }
  if (attempt.fullName.empty()) return "(no valid DOS name)";
  if (attempt.hostPath.empty()) return "(" + attempt.fullName + ", no host path)";
  return "(" + attempt.fullName + ", host path " + attempt.hostPath + ")";
}

// Why the host could not open a file, for a note; null where the error's
// number says it all. Every limit of the host (isHostLimit) has a reason.
const char* hostReason(HostStatus status) {
  // Without a default label, a compiler's switch warning can point out a status that is added to
  // the enum but not here.
  switch (status) {
    case HostStatus::TooManyOpen:
      return "no file descriptor was free (see ulimit -n)";
    case HostStatus::NoResources:
      return "the host had no memory for the open";
    case HostStatus::IoError:
      return "an input/output error";
    case HostStatus::NameTooLong:
      return "the path is longer than the host takes";
    case HostStatus::Other:
      return "a failure of the host";
    case HostStatus::Exists:
      return "the name is taken by something that cannot be opened, such as a symbolic link "
             "to a missing file";
    case HostStatus::Ok:
    case HostStatus::NotFound:
    case HostStatus::NoSuchDirectory:
    case HostStatus::IsDirectory:
    case HostStatus::AccessDenied:
    case HostStatus::Locked:
    case HostStatus::NoSpace:
    case HostStatus::DirectoryFull:
    case HostStatus::NoDevice:
    case HostStatus::BrokenPipe:
    case HostStatus::Interrupted:
    case HostStatus::Stalled:
      break;
  }
  return nullptr;
}

}  // namespace

// Clearing the flag first means an open that fails leaves the role marked as not open. The name is
// copied, so the note does not depend on the caller's text.
void FileNotes::opening(FileRole role, const Text& name) {
  FileNames& file = of(role);
  file.given.assign(name.bytes());
  file.open = false;
}

// Call this before any other open, because the attempt is taken from the channels' last one.
void FileNotes::opened(FileRole role) {
  FileNames& file = of(role);
  file.attempt = channels_.lastOpen();
  file.open = true;
}

void FileNotes::checkLineEnds() {
  // Both files are read on the same channel, and an opened listing takes precedence, so the
  // configuration has to be checked before the listing is opened.
  const FileRole role = of(FileRole::Listing).open ? FileRole::Listing : FileRole::Configuration;
  FileNames& file = of(role);
  if (file.lineEndsNoted || !channels_.readProgress(kListingChannel).lineFeedWithoutReturn) {
    return;
  }
  file.lineEndsNoted = true;
  const std::string path = file.attempt.hostPath;
  notes_.add(std::string(roleName(role)) + " " + path +
             " has line ends of LF without CR: its lines run together");
  // The pattern replaces any run of CRs at a line's end with exactly one, so lines that already
  // end in CR LF stay as they are.
  notes_.add("to give it CR LF line ends: sed -i 's/\\r*$/\\r/' " + shellWord(path));
}

void FileNotes::noteLoggedAreas(const RunState& state) {
  const FileNames& log = of(FileRole::Log);
  if (state.loggedAreas == 0 || !log.open) return;
  const std::string count = std::to_string(state.loggedAreas);
  notes_.setTerminalNote(count + (state.loggedAreas == 1 ? " area was" : " areas were") +
                         " logged in " + log.attempt.hostPath);
}

void FileNotes::noteFatalEnd(std::uint16_t number, const RunState& state) {
  const FileOperation operation = state.operation;
  if (operation.role == FileRole::None) return;
  const FileNames& file = of(operation.role);
  // A failed open never reaches opened(), so the slot may hold an older attempt or none. The
  // file-list check opens its file without using the slot at all, so its attempt and name come
  // from elsewhere at every step.
  const bool lastOpen = operation.step == FileStep::Open || operation.role == FileRole::FileList;
  const OpenAttempt& attempt = lastOpen ? channels_.lastOpen() : file.attempt;
  const std::string_view given =
      operation.role == FileRole::FileList ? state.fileListName.bytes() : file.given;
  std::string note = "error " + std::to_string(number) + " " + stepName(operation.step) + " " +
                     roleName(operation.role) + " \"" + std::string(given) + "\" " +
                     attemptText(attempt);
  const char* reason = lastOpen ? hostReason(attempt.hostFailure) : nullptr;
  if (reason) note += std::string(" because ") + reason;
  const std::string line = std::to_string(state.headerLine);
  if (operation.step == FileStep::Read && operation.role == FileRole::Listing) {
    note += " at line " + line;
  } else if (operation.step == FileStep::ReadArea) {
    const std::string_view header = state.record.header.bytes();
    // The tag starts at the tenth byte: a header of 12 bytes gives its last three. The size test
    // keeps substr() from throwing on a header shorter than 9 bytes, which gives an empty tag.
    const std::string_view tag = header.size() > 9 ? header.substr(9) : std::string_view();
    note += " in the area \"" + std::string(tag) + "\" that begins at line " + line;
  }
  notes_.add(std::move(note));
}

void FileNotes::noteHostShortfalls() {
  if (shortfallsNoted_) return;
  shortfallsNoted_ = true;
  for (const HostShortfall& shortfall : channels_.hostShortfalls()) {
    const bool one = shortfall.opens == 1;
    // Relies on each shortfall's reason being a host limit, for which hostReason() has a text; a
    // null must not be appended to a string.
    notes_.add(std::to_string(shortfall.opens) + (one ? " area was" : " areas were") +
               " logged because the host could not open " +
               (one ? "its file list: " : "their file lists: ") + hostReason(shortfall.reason) +
               "; the outputs may lack areas that exist");
  }
}

}  // namespace kelpod3
