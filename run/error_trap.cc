#include "run/error_trap.h"

#include <string_view>

namespace kelpod3 {

CodePlace CodePlace::of(const std::source_location& where) {
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;  // FNV-1a over the file's base name
  for (char c : file) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return {static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF)),
          static_cast<std::uint16_t>(where.line())};
}

Place ErrorTrap::route(const TrappedError& trapped) {
  const std::uint16_t number = trapped.error.number;
  currentError_ = number;
  if (handling_ || number > 255 || !handler_) endFatally(number, statementPlace());
  handling_ = true;
  handledPlace_ = statementPlace();
  try {
    return handler_(trapped);
  } catch (const RunError& inner) {
    return route(TrappedError{inner});  // a handler that raises is still handling
  }
}

Place ErrorTrap::resumeAt(Place place) {
  if (!handling_) raiseError(Error::ResumeWithoutError);
  currentError_ = 0;
  handling_ = false;
  return place;
}

void ErrorTrap::endRun(const std::source_location& where) {
  statement_ = where;
  if (handling_) raiseError(Error::NoResume);
  currentError_ = 0;
}

void ErrorTrap::endWithHandledError() {
  endFatally(currentError_, handledPlace_);
}

void ErrorTrap::endFatally(std::uint16_t number, CodePlace place) {
  handling_ = false;
  throw FatalEnd{number, place};
}

}  // namespace kelpod3
