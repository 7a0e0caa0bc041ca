/*
 * Counts the bytes of live texts in one shared store. Copies take room before they are made, moves
 * hand over bytes already counted, and the destructor gives back what is left.
 */
#include "textio/text.h"

#include "textio/run_error.h"

namespace kelpod3 {

TextStore& TextStore::instance() {
  static TextStore store;
  return store;
}

void TextStore::take(std::size_t bytes) {
  // After the capacity is lowered below the use, a plain subtraction would wrap to a huge room.
  const std::size_t room = used_ < capacity_ ? capacity_ - used_ : 0;
  if (bytes > room) raiseError(14);
  used_ += bytes;
}

namespace {

// Counts `size` bytes of a new text against the store.
void takeRoom(std::size_t size) {
  if (size > static_cast<std::size_t>(Text::kMaxLength)) raiseError(5);
  TextStore::instance().take(size);
}

std::string storeCopy(std::string_view bytes) {
  takeRoom(bytes.size());
  return std::string(bytes);
}

}  // namespace

Text::Text(std::string_view bytes) : bytes_(storeCopy(bytes)) {}

Text::Text(std::string&& bytes) {
  takeRoom(bytes.size());
  bytes_ = std::move(bytes);
}

Text::Text(const Text& other) : bytes_(storeCopy(other.bytes_)) {}

Text::Text(Text&& other) noexcept : bytes_(std::move(other.bytes_)) {
  // The destructor gives back the size, so bytes left here would be given back twice.
  other.bytes_.clear();
}

Text& Text::operator=(const Text& other) {
  if (this != &other) {
    // Copied first, so an error leaves this text and its count unchanged.
    std::string copy = storeCopy(other.bytes_);
    TextStore::instance().give(bytes_.size());
    bytes_ = std::move(copy);
  }
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    TextStore::instance().give(bytes_.size());
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

Text::~Text() {
  TextStore::instance().give(bytes_.size());
}

}  // namespace kelpod3
