// Text: a value of 0 to 32767 bytes, any byte value included, its length held
// beside it. Copies are independent. Every text's bytes are counted against
// the TextStore in use, which raises error 14 when a new text does not fit; a
// text longer than 32767 bytes raises error 5.
//
// TextStore: the room for the texts of one run. A run owns its store and puts
// it in use for as long as it lives (InUse); a text is made and dropped while
// the same store is in use. Texts made outside every run (the program's
// constants) count against a store of their own. Stores are used from the
// program's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace kelpod3 {

class TextStore {
 public:
  // Large enough that no correct run comes near it: a run holds a dozen
  // texts of at most 32767 bytes at a time.
  static constexpr std::size_t kDefaultCapacity = 4 * 1024 * 1024;

  // Puts `store` in use while it lives, and the store used before back after.
  class InUse {
   public:
    explicit InUse(TextStore& store) : previous_(current_) { current_ = &store; }
    ~InUse() { current_ = previous_; }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

   private:
    TextStore* previous_;
  };

  static TextStore& inUse() { return *current_; }

  void setCapacity(std::size_t bytes) { capacity_ = bytes; }
  std::size_t capacity() const { return capacity_; }
  std::size_t used() const { return used_; }

  // Counts `bytes` more; error 14 when they do not fit.
  void take(std::size_t bytes) {
    if (bytes > (used_ < capacity_ ? capacity_ - used_ : 0)) refuse();
    used_ += bytes;
  }
  void give(std::size_t bytes) { used_ -= bytes; }

 private:
  [[noreturn]] static void refuse();

  static TextStore outsideRuns_;
  static TextStore* current_;
  std::size_t capacity_ = kDefaultCapacity;
  std::size_t used_ = 0;
};

class Text {
 public:
  static constexpr int kMaxLength = 32767;

  // Texts are made and moved for every line of a run: these are inline.
  Text() = default;
  Text(std::string_view bytes) {  // NOLINT: texts are made from literals everywhere
    copyBytes(makeRoom(bytes.size()), bytes);
  }
  Text(const char* bytes) : Text(std::string_view(bytes)) {}  // NOLINT
  // The bytes of `first` followed by those of `second`.
  Text(std::string_view first, std::string_view second);
  Text(const Text& other) : Text(other.bytes()) {}
  Text(Text&& other) noexcept : size_(other.size_), heap_(std::move(other.heap_)) {
    if (!heap_) std::memcpy(inline_, other.inline_, size_);
    other.size_ = 0;
  }
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept {
    if (this != &other) {
      release();
      size_ = other.size_;
      heap_ = std::move(other.heap_);
      if (!heap_) std::memcpy(inline_, other.inline_, size_);
      other.size_ = 0;
    }
    return *this;
  }
  ~Text() { release(); }
  // Empties the text, giving its bytes back to the store at once: what
  // assigning an empty text does, without making one.
  void clear() { release(); }
  // Makes the text hold `bytes`, which are not its own: its old bytes are
  // given back to the store before the new ones are counted, as assigning a
  // text made from `bytes` does, without making one.
  void assign(std::string_view bytes) {
    release();
    copyBytes(makeRoom(bytes.size()), bytes);
  }

  std::int16_t length() const { return static_cast<std::int16_t>(size_); }
  bool empty() const { return size_ == 0; }
  std::string_view bytes() const { return {data(), size_}; }
  // The byte at `position`, counted from 1.
  unsigned char at(int position) const { return static_cast<unsigned char>(data()[position - 1]); }

  friend bool operator==(const Text& left, const Text& right) {
    return left.bytes() == right.bytes();
  }

 private:
  // Most texts of a run are lines of a listing: texts of up to this many
  // bytes are kept in the value itself, longer ones on the heap.
  static constexpr std::size_t kInlineBytes = 112;

  const char* data() const { return heap_ ? heap_.get() : inline_; }
  // Room for the `size` bytes of a new text, counted against the store:
  // error 5 for more than 32767 bytes, 14 when the store has no room.
  char* makeRoom(std::size_t size) {
    if (size > kInlineBytes) return makeHeapRoom(size);
    TextStore::inUse().take(size);
    size_ = static_cast<std::uint16_t>(size);
    return inline_;
  }
  char* makeHeapRoom(std::size_t size);
  void release() {
    TextStore::inUse().give(size_);
    size_ = 0;
    heap_.reset();
  }
  // An empty view may have no bytes at all to copy from.
  static void copyBytes(char* to, std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(to, bytes.data(), bytes.size());
  }

  std::uint16_t size_ = 0;
  std::unique_ptr<char[]> heap_;
  char inline_[kInlineBytes];
};

}  // namespace kelpod3
