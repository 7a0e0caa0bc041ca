/*
 * Sends a raised error to the handler or out as an exception, and condenses a source position for
 * the report. handling_ is set before the handler runs, so a nested route takes the fatal path.
 */
#include "run/error_trap.h"

#include <string_view>

namespace kelpod3 {

CodePlace CodePlace::of(const SourcePlace& where) {
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;  // FNV-1a over the file's base name
  for (char c : file) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  // Folds the hash by XOR: 0x12345678 gives 0x444C. A line above 65535 wraps.
  return {static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF)),
          static_cast<std::uint16_t>(where.line())};
}

Place ErrorTrap::route(const RunError& error) {
  if (error.origin == ErrorOrigin::InterruptedWait) throw error;
  if (handling_ || error.number > 255 || !handler_) endFatally(error.number, statementPlace());
  handling_ = true;
  handled_ = error;
  // Kept now, since the handler may note statements of its own.
  handledPlace_ = statementPlace();
  TrapDecision decision;
  try {
    decision = handler_(error);
  } catch (const RunError& inner) {
    route(inner);  // the trap is handling: this ends the run with the inner error
  }
  if (!decision.resume) endFatally(error.number, handledPlace_);
  handling_ = false;
  return *decision.resume;
}

void ErrorTrap::endFatally(std::uint16_t number, CodePlace place) {
  handling_ = false;
  throw FatalEnd{number, place};
}

}  // namespace kelpod3
