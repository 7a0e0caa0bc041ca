// Text: a value of 0 to 32767 bytes, any byte value included, its length held
// beside it. Copies are independent. Every text's bytes are counted against
// the one TextStore of the run, which raises error 14 when a new text does not
// fit; a text longer than 32767 bytes raises error 5.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelpod3 {

class TextStore {
 public:
  // Large enough that no correct run comes near it: a run holds a dozen
  // texts of at most 32767 bytes at a time.
  static constexpr std::size_t kDefaultCapacity = 4 * 1024 * 1024;

  static TextStore& instance();

  void setCapacity(std::size_t bytes) { capacity_ = bytes; }
  std::size_t capacity() const { return capacity_; }
  std::size_t used() const { return used_; }

  // Counts `bytes` more; error 14 when they do not fit.
  void take(std::size_t bytes);
  void give(std::size_t bytes) { used_ -= bytes; }

 private:
  std::size_t capacity_ = kDefaultCapacity;
  std::size_t used_ = 0;
};

class Text {
 public:
  static constexpr int kMaxLength = 32767;

  Text() = default;
  Text(std::string_view bytes);  // NOLINT: texts are made from literals everywhere
  // Takes the bytes over without copying them.
  explicit Text(std::string&& bytes);
  Text(const char* bytes) : Text(std::string_view(bytes)) {}  // NOLINT
  Text(const Text& other);
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  ~Text();

  std::int16_t length() const { return static_cast<std::int16_t>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }
  std::string_view bytes() const { return bytes_; }
  // The byte at `position`, counted from 1.
  unsigned char at(int position) const {
    return static_cast<unsigned char>(bytes_[static_cast<std::size_t>(position - 1)]);
  }

  friend bool operator==(const Text& left, const Text& right) {
    return left.bytes_ == right.bytes_;
  }

 private:
  std::string bytes_;
};

}  // namespace kelpod3
