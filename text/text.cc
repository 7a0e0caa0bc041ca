/*
 * Holds the parts of Text and TextStore that raise errors or allocate, along with the store in use
 * at program start.
 */
#include "text/text.h"

#include "errors/run_error.h"

namespace kelpod3 {

// Constant initialization readies both before any Text constant in another file is constructed.
constinit TextStore TextStore::outsideRuns_;
constinit TextStore* TextStore::current_ = &TextStore::outsideRuns_;

void TextStore::refuse() {
  raiseError(Error::OutOfStringSpace);
}

Text::Text(std::string_view first, std::string_view second) {
  char* room = makeRoom(first.size() + second.size());
  copyBytes(room, first);
  copyBytes(room + first.size(), second);
}

Text& Text::operator=(const Text& other) {
  // The copy is made first, so if it raises an error the old value stays.
  if (this != &other) *this = Text(other);
  return *this;
}

char* Text::makeHeapRoom(std::size_t size) {
  if (size > static_cast<std::size_t>(kMaxLength)) raiseError(Error::IllegalFunctionCall);
  heap_ = std::make_unique_for_overwrite<char[]>(size);
  // Counted after the allocation: if that throws, no bytes stay counted for a text that never came
  // to be.
  TextStore::inUse().take(size);
  size_ = static_cast<std::uint16_t>(size);
  return heap_.get();
}

}  // namespace kelpod3
