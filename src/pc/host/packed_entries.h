// A listing's entries packed into bytes while the listing is held and not in use: each entry as
// what differs from the one before it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/drives/host_listing.h"

namespace pc {

/// Packs `entries`, each as a header of two bytes, which of its DOS name's characters differ
/// from the entry before and whether its attributes and time do, then those that differ and its
/// value in the fewest bytes that hold it. Entries in byte order of their host names share most
/// of their names and often their times, so a listing packs to a fraction of its room.
std::string PackEntries(std::span<const HostEntry> entries);

/// The `count` entries that PackEntries packed into `packed`, in place of what `out` held, in a
/// vector of exactly that capacity.
void UnpackEntries(std::string_view packed, size_t count, std::vector<HostEntry>& out);

}  // namespace pc
