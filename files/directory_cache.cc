#include "files/directory_cache.h"

#include <utility>

namespace kelpod3 {

Directory* DirectoryCache::find(const std::string& key) {
  const auto found = directories_.find(key);
  return found == directories_.end() ? nullptr : &found->second;
}

Directory& DirectoryCache::add(std::string key) {
  return directories_[std::move(key)];
}

void DirectoryCache::keepListing(Directory& directory, Listing listing) {
  listing.index();
  if (listedBytes_ + listing.bytes() > kListingBudget) forgetListings();
  listedBytes_ += listing.bytes();
  directory.listing = std::move(listing);
}

void DirectoryCache::forgetListings() {
  for (auto& [key, remembered] : directories_) remembered.listing.reset();
  listedBytes_ = 0;
}

void DirectoryCache::forgetWhenTooMany() {
  if (directories_.size() < kMostDirectories) return;
  handles_.releaseAll();
  directories_.clear();
  listedBytes_ = 0;
}

}  // namespace kelpod3
