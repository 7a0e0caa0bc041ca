// SourcePlace: where a statement stands in the source, its file name and
// line, taken at the call site by a default argument `SourcePlace::current()`.
// It is the standard library's source location where the library has one;
// otherwise a small type of the same interface over the compiler's
// __builtin_FILE and __builtin_LINE, so the file name and the line are the
// same either way.
#pragma once

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#else
#include <cstdint>
#endif

namespace kelpod3 {

#if defined(__cpp_lib_source_location)

using SourcePlace = std::source_location;

#else

class SourcePlace {
 public:
  static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                       std::uint_least32_t line = __builtin_LINE()) noexcept {
    return SourcePlace(file, line);
  }
  constexpr SourcePlace() noexcept = default;

  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }

 private:
  constexpr SourcePlace(const char* file, std::uint_least32_t line) noexcept
      : file_(file), line_(line) {}

  const char* file_ = "";
  std::uint_least32_t line_ = 0;
};

#endif

}  // namespace kelpod3
