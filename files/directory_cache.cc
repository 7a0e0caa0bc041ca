/*
 * Stores directories by key in map nodes that stay put, so returned pointers, parent links and
 * lastFound_ hold until forgetWhenTooMany clears the map.
 */
#include "files/directory_cache.h"

#include <utility>

namespace kelpod3 {

Directory* DirectoryCache::find(const std::string& key) {
  if (lastFound_ != nullptr && key == lastFound_->first) return &lastFound_->second;
  const auto found = directories_.find(key);
  if (found == directories_.end()) return nullptr;
  lastFound_ = &*found;
  return &found->second;
}

Directory& DirectoryCache::add(std::string key) {
  return directories_[std::move(key)];
}

void DirectoryCache::keepListing(Directory& directory, Listing listing) {
  listing.index();
  // A listing larger than the budget by itself is still kept, after the others are dropped.
  if (listedBytes_ + listing.bytes() > kListingBudget) forgetListings();
  listedBytes_ += listing.bytes();
  directory.listing = std::move(listing);
}

void DirectoryCache::forgetListings() {
  for (auto& [key, remembered] : directories_) remembered.listing.reset();
  listedBytes_ = 0;
}

bool DirectoryCache::forgetWhenTooMany() {
  if (directories_.size() < kMostDirectories) return false;
  handles_.releaseAll();
  // It would otherwise point into a map node that the clear destroys.
  lastFound_ = nullptr;
  directories_.clear();
  listedBytes_ = 0;
  return true;
}

}  // namespace kelpod3
