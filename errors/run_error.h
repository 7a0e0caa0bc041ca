// Numbered run-time errors. Every failing operation calls raiseError, which
// throws a RunError; the program's error trap (run/error_trap.h) is the one
// place that decides where a raised error goes. `Error` names every number
// the program raises; messageText gives each its message.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelpod3 {

enum class Error : std::uint16_t {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  OutOfStringSpace = 14,
  NoResume = 19,
  ResumeWithoutError = 20,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DeviceIoError = 57,
  DiskFull = 61,
  InputPastEndOfFile = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  AdvancedFeatureUnavailable = 73,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

// Where an error arose: raised by a statement; returned as a value by an
// open that reports its failure instead of raising it (Channels::tryOpenInput,
// the file-list check's open); or raised by a wait of a stream that a pending
// signal cut short, which the trap does not handle: the run ends by that
// signal (run/run_end.h).
enum class ErrorOrigin : std::uint8_t { Statement, TrialOpen, InterruptedWait };

// The one shape of a run-time error, from where it arises to the error trap.
// The number is that of an `Error`, or any other number a caller raised (it
// is reported as "Unprintable error").
struct RunError {
  std::uint16_t number;
  ErrorOrigin origin = ErrorOrigin::Statement;
  bool is(Error error) const { return number == static_cast<std::uint16_t>(error); }
};

constexpr std::uint16_t numberOf(Error error) {
  return static_cast<std::uint16_t>(error);
}

// Abandons the statement in progress with `error`.
[[noreturn]] void raiseError(Error error, ErrorOrigin origin = ErrorOrigin::Statement);

// The message of an error number; "Unprintable error" for a number without
// a row of its own, 255 included.
std::string_view messageText(int number);

}  // namespace kelpod3
