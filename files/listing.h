// One host directory's names, and the finding of a component of a full name
// among them: the exact name, else the name whose upper-case form is the
// component, else the name whose DOS form is (files/dos_form.h); the first in
// byte order among equal matches.
//
// A listing looked up once is searched name by name. One kept for the run is
// indexed: its keys (each name's upper-case form and, where it differs, its
// DOS form) in sorted order, so that a find is a binary search whatever the
// names are. No choice of names can make a find or the index cost more than
// that: names that share a hash, or a key, cost what any others cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelpod3 {

class Listing {
 public:
  // `listable` false: the directory can be searched but not listed, and
  // `names` is empty.
  Listing(bool listable, std::vector<std::string> names);

  bool listable() const { return listable_; }
  // The name that `component` (as a full name has it: upper case, the DOS
  // dot in place) matches, or null.
  const std::string* find(std::string_view component) const;
  // Builds the index, for a listing kept for the run.
  void index();
  // About the memory the listing holds.
  std::size_t bytes() const { return bytes_; }
  // The keys and names compared so far, by the index and the finds: the
  // work a cost test weighs.
  std::size_t comparisons() const { return comparisons_; }

 private:
  // A key in `keys_`: the upper-case form of name `name`, or its DOS form.
  struct Key {
    // The key's first eight bytes as one number (zero bytes after a shorter
    // key): keys are in the order of their prefixes, so most comparisons
    // take one step and only keys of equal prefixes compare their bytes.
    std::uint64_t prefix;
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t name;
    bool dos;
  };

  std::string_view text(const Key& key) const { return {keys_.data() + key.offset, key.length}; }
  // The order of the index: by key, the upper-case forms before the DOS
  // forms, then by name. The exact name, which is its own upper-case form,
  // comes first among the names of its key, since every other name of that
  // key has a lower-case letter where it has the upper-case one.
  bool before(const Key& a, const Key& b) const;
  void addKey(std::uint32_t name, bool dos);
  const std::string* search(std::string_view component) const;
  const std::string* scan(std::string_view component) const;

  bool listable_;
  std::vector<std::string> names_;
  std::string keys_;
  std::vector<Key> index_;  // empty: not indexed
  std::size_t bytes_ = 0;
  mutable std::size_t comparisons_ = 0;
};

}  // namespace kelpod3
