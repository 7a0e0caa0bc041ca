// The 8.3 rule of DOS names, the one place it is written: the base of a name
// (the part before its first ".") holds at most eight characters, and one
// that reaches a ninth gets a "." before it ("MYBBSFILES" -> "MYBBSFIL.ES").
// A full name is built by it (files/dos_name.h), and a host name is matched
// by the DOS form it gives (files/listing.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelpod3 {

inline constexpr std::size_t kDosBaseLength = 8;

// Follows one name byte by byte and tells where the rule puts its dot.
class DosBaseSplit {
 public:
  // Whether a "." goes before `c`, the next byte of the name.
  constexpr bool dotBefore(char c) {
    if (dotSeen_) return false;
    if (c == '.') {
      dotSeen_ = true;
      return false;
    }
    if (baseLength_ == kDosBaseLength) {
      dotSeen_ = true;
      return true;
    }
    ++baseLength_;
    return false;
  }
  // The first `length` bytes (at most eight) were bytes of the base.
  constexpr void takeBase(std::size_t length) { baseLength_ += length; }
  // Whether the base has ended: a "." was met, or put in by the rule.
  constexpr bool dotSeen() const { return dotSeen_; }
  constexpr std::size_t baseLength() const { return baseLength_; }

 private:
  bool dotSeen_ = false;
  std::size_t baseLength_ = 0;
};

// Whether the DOS form of `name` differs from its upper-case form: its base
// is longer than eight characters.
constexpr bool hasLongBase(std::string_view name) {
  return name.substr(0, name.find('.')).size() > kDosBaseLength;
}

// The DOS form of a host name appended to `form`: letters a to z in upper
// case and the dot of the rule ("mybbsfiles" -> "MYBBSFIL.ES", "readme.txt"
// -> "README.TXT"). A long base with an extension ("longname1.txt" ->
// "LONGNAME.1.TXT") or a name of several dots gets a form with two dots,
// which no full name has: such host names are reached by no DOS name.
void appendDosForm(std::string& form, std::string_view hostName);
std::string dosForm(std::string_view hostName);

}  // namespace kelpod3
