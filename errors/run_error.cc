/*
 * Turns an Error into a thrown RunError, and an error number back into its text. The two functions
 * share only the number: whoever catches the error can pass it to messageText, as the file-list
 * check does for its log line.
 */
#include "errors/run_error.h"

namespace kelpod3 {

void raiseError(Error error, ErrorOrigin origin) {
  throw RunError{numberOf(error), origin};
}

// The views point at string literals, so they stay valid for the whole run. The number is narrowed
// to 16 bits by the cast: -1 is looked up as 65535, matches no case and falls through to the last
// return.
std::string_view messageText(int number) {
  // Every Error has its message here: the compiler warns of a missing case.
  switch (static_cast<Error>(number)) {
    case Error::IllegalFunctionCall:
      return "Illegal function call";
    case Error::Overflow:
      return "Overflow";
    case Error::OutOfMemory:
      return "Out of memory";
    case Error::OutOfStringSpace:
      return "Out of string space";
    case Error::NoResume:
      return "No RESUME";
    case Error::ResumeWithoutError:
      return "RESUME without error";
    case Error::BadFileNameOrNumber:
      return "Bad file name or number";
    case Error::FileNotFound:
      return "File not found";
    case Error::BadFileMode:
      return "Bad file mode";
    case Error::FileAlreadyOpen:
      return "File already open";
    case Error::DeviceIoError:
      return "Device I/O error";
    case Error::DiskFull:
      return "Disk full";
    case Error::InputPastEndOfFile:
      return "Input past end of file";
    case Error::BadFileName:
      return "Bad file name";
    case Error::TooManyFiles:
      return "Too many files";
    case Error::DeviceUnavailable:
      return "Device unavailable";
    case Error::PermissionDenied:
      return "Permission denied";
    case Error::AdvancedFeatureUnavailable:
      return "Advanced feature unavailable";
    case Error::PathFileAccessError:
      return "Path/File access error";
    case Error::PathNotFound:
      return "Path not found";
  }
  return "Unprintable error";
}

}  // namespace kelpod3
