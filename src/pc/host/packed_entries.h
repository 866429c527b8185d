// A listing's entries packed into bytes while the listing is held and not in use: each entry as
// what differs from the one before it.
#pragma once

#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/drives/host_listing.h"

namespace pc {

/// Entries as PackEntries packed them, in a block of their own size.
class PackedEntries {
 public:
  PackedEntries() = default;
  PackedEntries(PackedEntries&& other) noexcept { swap(other); }
  PackedEntries& operator=(PackedEntries&& other) noexcept {
    PackedEntries gone(std::move(other));
    swap(gone);
    return *this;
  }
  ~PackedEntries() { std::free(data_); }

  std::string_view bytes() const { return {data_, size_}; }
  size_t size() const { return size_; }
  void swap(PackedEntries& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }

 private:
  friend PackedEntries PackEntries(std::span<const HostEntry> entries);
  char* data_ = nullptr;
  size_t size_ = 0;
};

/// Packs `entries`, each as a header of two bytes, which of its DOS name's characters differ
/// from the entry before and whether its attributes and time do, then those that differ and its
/// value in the fewest bytes that hold it. Entries in byte order of their host names share most
/// of their names and often their times, so a listing packs to a fraction of its room. Throws
/// std::bad_alloc when there is no memory for it.
PackedEntries PackEntries(std::span<const HostEntry> entries);

/// The `count` entries that PackEntries packed into `packed`, in place of what `out` held, in a
/// vector of exactly that capacity.
void UnpackEntries(std::string_view packed, size_t count, std::vector<HostEntry>& out);

}  // namespace pc
