// Numbered run-time errors. Every failing operation calls raiseError, which
// throws a RunError; the program's error trap (error_trap.h) is the one place
// that decides where a raised error goes. No operation returns an error code.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelpod3 {

struct RunError {
  std::uint16_t number;
};

// Abandons the statement in progress with error `number` (1 to 255).
[[noreturn]] void raiseError(int number);

// The message of an error number; "Unprintable error" for a number without
// a row of its own, 255 included.
std::string_view messageText(int code);

}  // namespace kelpod3
