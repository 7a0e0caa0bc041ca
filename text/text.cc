#include "text/text.h"

#include <cstring>

#include "errors/run_error.h"

namespace kelpod3 {

TextStore& TextStore::instance() {
  static TextStore store;
  return store;
}

void TextStore::take(std::size_t bytes) {
  const std::size_t room = used_ < capacity_ ? capacity_ - used_ : 0;
  if (bytes > room) raiseError(Error::OutOfStringSpace);
  used_ += bytes;
}

namespace {

// An empty view may have no bytes at all to copy from.
void copyBytes(char* to, std::string_view bytes) {
  if (!bytes.empty()) std::memcpy(to, bytes.data(), bytes.size());
}

}  // namespace

Text::Text(std::string_view bytes) {
  copyBytes(makeRoom(bytes.size()), bytes);
}

Text::Text(std::string_view first, std::string_view second) {
  char* room = makeRoom(first.size() + second.size());
  copyBytes(room, first);
  copyBytes(room + first.size(), second);
}

Text::Text(const Text& other) : Text(other.bytes()) {}

Text::Text(Text&& other) noexcept : size_(other.size_), heap_(std::move(other.heap_)) {
  if (!heap_) std::memcpy(inline_, other.inline_, size_);
  other.size_ = 0;
}

Text& Text::operator=(const Text& other) {
  if (this != &other) *this = Text(other);
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    release();
    size_ = other.size_;
    heap_ = std::move(other.heap_);
    if (!heap_) std::memcpy(inline_, other.inline_, size_);
    other.size_ = 0;
  }
  return *this;
}

Text::~Text() {
  release();
}

// For a new text: error 5 for more than 32767 bytes, 14 when the store has
// no room.
char* Text::makeRoom(std::size_t size) {
  if (size > static_cast<std::size_t>(kMaxLength)) raiseError(Error::IllegalFunctionCall);
  if (size > kInlineBytes) heap_ = std::make_unique_for_overwrite<char[]>(size);
  TextStore::instance().take(size);
  size_ = static_cast<std::uint16_t>(size);
  return heap_ ? heap_.get() : inline_;
}

void Text::release() {
  TextStore::instance().give(size_);
  size_ = 0;
  heap_.reset();
}

}  // namespace kelpod3
