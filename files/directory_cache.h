// The host directories that DOS directories ("C:\HOME\SYSOP") resolved to,
// remembered for the run as plain data: each one's host path, its place in
// its parent, its handle slot (files/handle_cache.h) and, within a budget of
// about 2 MiB, its indexed listing (files/listing.h). A listing that does not
// fit drops the others; a run through very many directories starts afresh.
// They are kept in key order, so that no choice of names can make finding
// one cost more than a binary search.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "files/handle_cache.h"
#include "files/listing.h"

namespace kelpod3 {

// A host directory that a DOS directory resolved to.
struct Directory {
  std::string hostPath;
  Directory* parent = nullptr;  // null for a drive's root and the working directory
  std::string hostName;         // its name in the parent
  HandleCache::Slot slot;       // its handle, when the cache keeps one
  std::optional<Listing> listing;
  // Entered by its exact name from a parent that cannot be listed, and not
  // listed since: whether it is there is not known.
  bool unverified = false;
  // The host's working directory: paths below it are resolved from it.
  bool working = false;
};

class DirectoryCache {
 public:
  explicit DirectoryCache(HandleCache& handles) : handles_(handles) {}
  // The handles of the directories are given back with them.
  ~DirectoryCache() { handles_.releaseAll(); }
  DirectoryCache(const DirectoryCache&) = delete;
  DirectoryCache& operator=(const DirectoryCache&) = delete;

  // The remembered directory of `key`, or null.
  Directory* find(const std::string& key);
  // A new directory of `key`, to be filled in.
  Directory& add(std::string key);
  // Keeps `listing`, indexed, as the listing of `directory`.
  void keepListing(Directory& directory, Listing listing);
  // Every listing is to be asked for afresh when next needed.
  void forgetListings();
  // Forgets every directory, their handles given back, once there are very
  // many, so that what is remembered stays small; true when it did.
  bool forgetWhenTooMany();

 private:
  static constexpr std::size_t kListingBudget = std::size_t{2} << 20;
  static constexpr std::size_t kMostDirectories = 8192;

  HandleCache& handles_;
  std::map<std::string, Directory, std::less<>> directories_;
  // The directory found last: the areas of a listing mostly lie side by side
  // in one directory, which is then found again with one comparison.
  std::pair<const std::string, Directory>* lastFound_ = nullptr;
  std::size_t listedBytes_ = 0;
};

}  // namespace kelpod3
