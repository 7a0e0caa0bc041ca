#include "errors/run_error.h"

namespace kelpod3 {

void raiseError(int number) {
  throw RunError{static_cast<std::uint16_t>(number)};
}

std::string_view messageText(int code) {
  switch (code) {
    case 5:
      return "Illegal function call";
    case 6:
      return "Overflow";
    case 7:
      return "Out of memory";
    case 14:
      return "Out of string space";
    case 19:
      return "No RESUME";
    case 20:
      return "RESUME without error";
    case 52:
      return "Bad file name or number";
    case 53:
      return "File not found";
    case 54:
      return "Bad file mode";
    case 55:
      return "File already open";
    case 57:
      return "Device I/O error";
    case 61:
      return "Disk full";
    case 62:
      return "Input past end of file";
    case 64:
      return "Bad file name";
    case 67:
      return "Too many files";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 73:
      return "Advanced feature unavailable";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

}  // namespace kelpod3
