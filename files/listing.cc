#include "files/listing.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "files/ascii_case.h"
#include "files/dos_form.h"

namespace kelpod3 {

namespace {

// Whether the upper-case form of `name`, or its DOS form, is `component`,
// without making the form.
bool formIs(std::string_view name, std::string_view component, bool dos) {
  DosBaseSplit split;
  std::size_t at = 0;
  const auto next = [&](char c) { return at < component.size() && component[at++] == c; };
  for (const char c : name) {
    if (dos && split.dotBefore(c) && !next('.')) return false;
    if (!next(upperCase(c))) return false;
  }
  return at == component.size();
}

// How `name` matches `component`: 0 by its exact name, 1 by its upper-case
// form, 2 by its DOS form, -1 not at all.
int matchRank(std::string_view name, std::string_view component) {
  if (name == component) return 0;
  if (formIs(name, component, false)) return 1;
  return hasLongBase(name) && formIs(name, component, true) ? 2 : -1;
}

// The first eight bytes of `text` as a big-endian number, zero bytes after
// a shorter text. Names hold no zero byte, so texts compare as their
// prefixes do wherever the prefixes differ.
std::uint64_t prefixOf(std::string_view text) {
  unsigned char bytes[sizeof(std::uint64_t)] = {};
  if (text.size() >= sizeof bytes) {
    std::memcpy(bytes, text.data(), sizeof bytes);  // one load for most names
  } else {
    std::copy(text.begin(), text.end(), bytes);
  }
  std::uint64_t prefix = 0;
  for (const unsigned char byte : bytes) prefix = (prefix << 8) | byte;
  return prefix;
}

}  // namespace

Listing::Listing(bool listable, std::vector<std::string> names)
    : listable_(listable), names_(std::move(names)) {}

const std::string* Listing::find(std::string_view component) const {
  return index_.empty() ? scan(component) : search(component);
}

void Listing::index() {
  if (!index_.empty() || names_.empty()) return;
  index_.reserve(names_.size());
  std::size_t nameBytes = 0;
  for (const std::string& name : names_) nameBytes += name.size();
  keys_.reserve(nameBytes);
  for (std::uint32_t name = 0; name < names_.size(); ++name) {
    addKey(name, false);
    if (hasLongBase(names_[name])) addKey(name, true);
  }
  std::sort(index_.begin(), index_.end(), [&](const Key& a, const Key& b) { return before(a, b); });
  bytes_ = keys_.size() + index_.size() * sizeof(Key);
  for (const std::string& name : names_) bytes_ += sizeof(std::string) + name.size();
}

bool Listing::before(const Key& a, const Key& b) const {
  ++comparisons_;
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  if (const int order = text(a).compare(text(b)); order != 0) return order < 0;
  if (a.dos != b.dos) return b.dos;
  return names_[a.name] < names_[b.name];
}

void Listing::addKey(std::uint32_t name, bool dos) {
  const std::size_t offset = keys_.size();
  if (dos) {
    appendDosForm(keys_, names_[name]);
  } else {
    keys_ += names_[name];
    for (std::size_t at = offset; at < keys_.size(); ++at) keys_[at] = upperCase(keys_[at]);
  }
  const auto length = static_cast<std::uint32_t>(keys_.size() - offset);
  index_.push_back(Key{prefixOf(std::string_view(keys_).substr(offset, length)),
                       static_cast<std::uint32_t>(offset), length, name, dos});
}

// The first key not below `component` is the component's best match when it
// is the component: the exact name, else the first upper-case match in byte
// order, else the first DOS match.
const std::string* Listing::search(std::string_view component) const {
  const std::uint64_t wantedPrefix = prefixOf(component);
  const auto first = std::lower_bound(index_.begin(), index_.end(), component,
                                      [&](const Key& key, std::string_view wanted) {
                                        ++comparisons_;
                                        if (key.prefix != wantedPrefix) {
                                          return key.prefix < wantedPrefix;
                                        }
                                        return text(key) < wanted;
                                      });
  if (first == index_.end() || text(*first) != component) return nullptr;
  return &names_[first->name];
}

// Every name weighed: the lowest rank wins, then the first in byte order.
const std::string* Listing::scan(std::string_view component) const {
  int bestRank = 0;
  const std::string* best = nullptr;
  for (const std::string& name : names_) {
    ++comparisons_;
    const int rank = matchRank(name, component);
    if (rank < 0) continue;
    if (!best || rank < bestRank || (rank == bestRank && name < *best)) {
      bestRank = rank;
      best = &name;
    }
  }
  return best;
}

}  // namespace kelpod3
