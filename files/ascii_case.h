// The one case rule of names: the letters a to z become A to Z, every other
// byte stays as it is (no locale, no accented letters).
#pragma once

#include <string>
#include <string_view>

namespace kelpod3 {

constexpr char upperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upperCase(std::string_view bytes) {
  std::string upper(bytes);
  for (char& c : upper) c = upperCase(c);
  return upper;
}

}  // namespace kelpod3
