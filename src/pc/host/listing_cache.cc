// Keeping listings by id, and letting them go beyond the budget.
#include "pc/host/listing_cache.h"

#include <algorithm>

namespace pc {

ListingCache::ListingCache(const DirectoryTable& table, size_t budget,
                           std::atomic<size_t>& held_bytes)
    : table_(table), budget_(budget), held_bytes_(held_bytes) {}

ListingCache::~ListingCache() {
  for (DirectoryId dir : held_) held_bytes_ -= slots_[dir].listing->Bytes();
}

HostListing* ListingCache::Put(std::unique_ptr<HostListing> listing) {
  DirectoryId dir = listing->dir;
  if (dir >= slots_.size()) slots_.resize(dir + 1);
  Forget(dir);
  held_bytes_ += listing->Bytes();
  while (held_bytes_.load() > budget_) {
    // The most recently used listing that is not on the way to `dir`.
    auto victim = held_.end();
    for (auto it = held_.begin(); it != held_.end(); ++it) {
      if ((victim == held_.end() || slots_[*it].used > slots_[*victim].used) &&
          !table_.Contains(*it, dir)) {
        victim = it;
      }
    }
    if (victim == held_.end()) break;
    Forget(*victim);
  }
  slots_[dir] = {std::move(listing), ++clock_};
  held_.push_back(dir);
  return slots_[dir].listing.get();
}

void ListingCache::Forget(DirectoryId dir) {
  if (dir >= slots_.size() || !slots_[dir].listing) return;
  held_bytes_ -= slots_[dir].listing->Bytes();
  slots_[dir].listing.reset();
  held_.erase(std::find(held_.begin(), held_.end(), dir));
}

}  // namespace pc
