// The listings a host folder drive holds for its caller, found by directory id in constant
// time and kept for the whole run within a budget of memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/drives/host_listing.h"
#include "pc/host/directory_table.h"

namespace pc {

/// Listings by directory id, for the one thread that reads the drive. Beyond the budget the
/// most recently used listings go first, except the asked-for directory's own and those of the
/// directories above it: the tree walk and the file scan come back to listings in the order in
/// which they first read them, so that the oldest are the ones needed next, and the walk
/// re-reads the directories above the one it is in.
class ListingCache {
 public:
  /// `held_bytes` counts the memory of every listing the drive holds, here or elsewhere.
  ListingCache(const DirectoryTable& table, size_t budget, std::atomic<size_t>& held_bytes);
  ~ListingCache();
  ListingCache(const ListingCache&) = delete;
  ListingCache& operator=(const ListingCache&) = delete;

  /// The listing of `dir`, or nullptr.
  HostListing* Find(DirectoryId dir) {
    if (dir >= slots_.size() || !slots_[dir].listing) return nullptr;
    slots_[dir].used = ++clock_;
    return slots_[dir].listing.get();
  }

  /// Keeps `listing` and returns it, letting others go while the budget is exceeded.
  HostListing* Put(std::unique_ptr<HostListing> listing);

  /// Lets the listing of `dir` go.
  void Forget(DirectoryId dir);

 private:
  struct Slot {
    std::unique_ptr<HostListing> listing;
    uint64_t used = 0;
  };

  const DirectoryTable& table_;
  size_t budget_;
  std::atomic<size_t>& held_bytes_;
  std::vector<Slot> slots_;        // by directory id
  std::vector<DirectoryId> held_;  // the ids whose slot holds a listing
  uint64_t clock_ = 0;
};

}  // namespace pc
