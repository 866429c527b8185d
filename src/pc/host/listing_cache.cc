// Listings held, asked for and read ahead; their failures recorded as they are handed out.
#include "pc/host/listing_cache.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace pc {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(20);

bool IsOutOfDescriptors(const HostListing& listing) {
  return std::any_of(listing.failures.begin(), listing.failures.end(), [](const ReadFailure& f) {
    return f.error_number == EMFILE || f.error_number == ENFILE;
  });
}

}  // namespace

ListingCache::ListingCache(HostFolderRoot& root, int threads, std::function<void()> progress)
    : root_(root), progress_(std::move(progress)), scratch_(root.budget) {
  At(0).stamp = root_.stamp;
  if (threads >= 0) pool_ = std::make_unique<ReadAheadPool>(root_, threads);
}

ListingCache::~ListingCache() {
  pool_.reset();  // the workers stop before the listings they may hand back go
}

ListingCache::Slot& ListingCache::At(DirectoryId dir) {
  if (dir >= slots_.size()) slots_.resize(dir + 1);
  return slots_[dir];
}

HostListing* ListingCache::FetchHeld(DirectoryId dir) {
  if (pool_ && pool_->has_finished()) Absorb();
  if (dir >= slots_.size() || !slots_[dir].held.listing || !slots_[dir].held.listing->status.ok()) {
    return nullptr;
  }
  Slot& slot = slots_[dir];
  if (slot.held.parked() && slot.held.listing->held_made()) {
    Touch(slot);  // its finds need nothing more
    last_held_dir_ = dir;
    last_held_ = slot.held.listing.get();
    return last_held_;
  }
  Use(slot);
  return Last(dir);
}

// `held_will_do`: a listing read here and packed away with its held entries is left so.
HostListing* ListingCache::Fetch(DirectoryId dir, DriveStatus* status, bool held_will_do) {
  if (pool_ && pool_->has_finished()) Absorb();
  if (dir < slots_.size() && slots_[dir].held.listing && slots_[dir].held.listing->status.ok()) {
    Use(slots_[dir]);
    return Last(dir);
  }
  *status = DriveStatus::Error(dos_error::kNoMoreFiles);
  if (!ids_.Known(dir)) return nullptr;
  if (!At(dir).held.listing) ReadNow(dir);
  Slot& slot = slots_[dir];
  if (!slot.held.listing->status.ok()) {
    Hand(slot);
    // Not kept: a retry reads the directory again.
    *status = slot.held.listing->status;
    Drop(slot);
    return nullptr;
  }
  if (held_will_do && slot.held.parked() && slot.held.listing->held_made()) {
    Touch(slot);
    Evict(dir);
    if (slot.held.parked() && slot.held.listing->held_made()) {
      last_held_dir_ = dir;
      last_held_ = slot.held.listing.get();
      return last_held_;
    }
  }
  Use(slot);
  Evict(dir);
  return Last(dir);
}

// The listing held for `dir`, remembered as the one used last.
HostListing* ListingCache::Last(DirectoryId dir) {
  last_dir_ = dir;
  last_ = slots_[dir].held.listing.get();
  return last_;
}

// Reads `dir` (or waits for its read under way) until its listing is in its slot.
void ListingCache::ReadNow(DirectoryId dir) {
  auto last_progress = std::chrono::steady_clock::now();
  auto keep_alive = [&] {
    auto now = std::chrono::steady_clock::now();
    if (now - last_progress >= kProgressInterval) {
      last_progress = now;
      if (progress_) progress_();
    }
    return true;
  };
  if (!pool_) {
    Slot& slot = At(dir);
    slot.ticket = ++tickets_;
    DirectoryPlace place{ids_.PathOf(dir), slots_[ids_.ParentOf(dir)].stamp};
    FinishedRead read{dir, slot.ticket, false, {}};
    read.listing = ListingRead(root_, dir, ids_.ParentOf(dir), std::move(place))
                       .ReadWhole(scratch_, keep_alive);
    Accept(std::move(read));
    return;
  }
  if (slots_[dir].asked_ahead && pool_->Hurry(dir, slots_[dir].key)) {
    Settle(slots_[dir]);  // the read is the asker's own now
  }
  while (!slots_[dir].held.listing) {
    if (slots_[dir].ticket == 0 && !(serial() && pool_->Busy())) {
      Ask(dir, true);  // not asked, or its read called off or given up
    }
    pool_->Work(dir, scratch_, keep_alive, kProgressInterval);
    keep_alive();
    Absorb();
  }
}

// A read queued ahead is back or no longer ahead.
void ListingCache::Settle(Slot& slot) {
  if (!slot.asked_ahead) return;
  slot.asked_ahead = false;
  --queued_;
}

void ListingCache::Ask(DirectoryId dir, bool first) {
  Slot& slot = At(dir);
  slot.ticket = ++tickets_;
  DirectoryId parent = ids_.ParentOf(dir);
  ReadTask task{dir, parent, slot.ticket, DirectoryPlace{ids_.PathOf(dir), slots_[parent].stamp},
                slot.key};
  if (first) {
    pool_->ReadFirst(std::move(task));
  } else {
    slot.asked_ahead = true;
    ++queued_;
    pool_->ReadAhead(std::move(task));
  }
}

void ListingCache::Absorb() {
  std::vector<FinishedRead> reads;
  pool_->Collect(reads);
  for (FinishedRead& read : reads) Accept(std::move(read));
}

// Takes a finished read into its slot, unless it is one that is no longer wanted.
void ListingCache::Accept(FinishedRead read) {
  Slot& slot = At(read.dir);
  if (read.ticket != slot.ticket || !read.listing.listing) {
    // Forgotten since it was asked for, or called off.
    if (read.ticket == slot.ticket) {
      slot.ticket = 0;
      Settle(slot);
    }
    if (read.ahead) pool_->Consumed();
    return;
  }
  slot.ticket = 0;
  Settle(slot);
  HostListing& listing = *read.listing.listing;
  if (pool_ && read.ticket < first_serial_ticket_ && IsOutOfDescriptors(listing)) {
    // Read while others were: read again, alone, once the reads under way are done.
    if (!serial()) RunOutOfDescriptors();
    if (read.ahead) pool_->Consumed();
    return;
  }
  std::string spare;
  for (HostEntry& entry : listing.entries) {
    if (entry.enterable()) entry.value = ids_.IdOf(read.dir, listing.HostName(entry, spare));
  }
  Slot& filled = slots_[read.dir];  // the ids given may have grown the slots
  if (read.dir == last_dir_) last_ = nullptr;
  if (read.dir == last_held_dir_) last_held_ = nullptr;
  filled.held = std::move(read.listing);
  held_bytes_ += filled.held.charge.bytes();
  filled.used = 0;
  filled.ahead = read.ahead;
  filled.handed = false;
  if (read.dir != 0) filled.stamp = filled.held.listing->dot_stamp;
  held_.push_back(read.dir);
  if (pool_ && filled.held.listing->status.ok()) QueueChildren(read.dir);
  Park(slots_[read.dir]);
}

// Packs the entries of the listing in `slot` away until it is used; its held entries are kept
// beside them while the budget has room.
void ListingCache::Park(Slot& slot) {
  held_bytes_ -= slot.held.charge.bytes();
  bool keep_held = slot.held.HeldFits();
  if (!keep_held && slot.held.listing->dir == last_held_dir_) last_held_ = nullptr;
  slot.held.Park(keep_held);
  held_bytes_ += slot.held.charge.bytes();
}

// Lets the held entries of the listing in `slot` go.
void ListingCache::DropHeld(Slot& slot) {
  if (slot.held.listing->dir == last_held_dir_) last_held_ = nullptr;
  held_bytes_ -= slot.held.charge.bytes();
  slot.held.DropHeld();
  held_bytes_ += slot.held.charge.bytes();
}

// The entries of the listing in `slot` at hand; of more than a few listings at hand, the one
// used longest ago is packed away again.
void ListingCache::Unpark(Slot& slot) {
  held_bytes_ -= slot.held.charge.bytes();
  slot.held.Unpark();
  held_bytes_ += slot.held.charge.bytes();
  at_hand_.push_back(slot.held.listing->dir);
  if (at_hand_.size() <= kMostAtHand) return;
  auto oldest = std::min_element(
      at_hand_.begin(), at_hand_.end(),
      [&](DirectoryId a, DirectoryId b) { return slots_[a].used < slots_[b].used; });
  Park(slots_[*oldest]);
  at_hand_.erase(oldest);
}

// The subdirectories of `dir` that the walk enters, queued in its order.
void ListingCache::QueueChildren(DirectoryId dir) {
  const std::vector<HostEntry>& entries = slots_[dir].held.listing->entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    const HostEntry& entry = entries[i];
    if (!entry.enterable()) continue;
    Slot& child = At(entry.child());
    if (!child.keyed) {
      child.key = slots_[dir].key;
      child.key.push_back(static_cast<uint32_t>(i));
      child.keyed = true;
    }
    if ((entry.attributes & (attr::kHidden | attr::kSystem)) != 0 || child.ticket != 0 ||
        child.held.listing || queued_ >= kMostQueued || serial()) {
      continue;
    }
    Ask(entry.child(), false);
  }
}

// The pool's reads ahead stop, and those queued are let go, so that the directories are read
// one at a time on the drive's own thread.
void ListingCache::RunOutOfDescriptors() {
  first_serial_ticket_ = tickets_ + 1;
  pool_->StartNoMoreWorkers();
  for (auto [dir, ticket] : pool_->DropQueued()) {
    if (slots_[dir].ticket != ticket) continue;  // asked again since
    slots_[dir].ticket = 0;
    Settle(slots_[dir]);
  }
}

// Records the failures of the listing in `slot`, once.
void ListingCache::Hand(Slot& slot) {
  if (slot.handed) return;
  slot.handed = true;
  for (const ReadFailure& failure : slot.held.listing->failures) {
    if (recorded_.emplace(failure.directory, failure.path, failure.call).second) {
      failures_.push_back(failure);
    }
  }
}

void ListingCache::Use(Slot& slot) {
  Touch(slot);
  if (slot.held.parked()) Unpark(slot);
}

// A use of the listing in `slot` that leaves its entries as they are.
void ListingCache::Touch(Slot& slot) {
  if (!slot.handed) Hand(slot);
  slot.used = ++clock_;
  if (slot.ahead) {
    slot.ahead = false;
    pool_->Consumed();
  }
}

void ListingCache::Drop(Slot& slot) {
  if (!slot.held.listing) return;
  DirectoryId dir = slot.held.listing->dir;
  if (dir == last_dir_) last_ = nullptr;
  if (dir == last_held_dir_) last_held_ = nullptr;
  held_bytes_ -= slot.held.charge.bytes();
  slot.held = {};
  held_.erase(std::find(held_.begin(), held_.end(), dir));
  at_hand_.erase(std::remove(at_hand_.begin(), at_hand_.end(), dir), at_hand_.end());
  if (slot.ahead) {
    slot.ahead = false;
    pool_->Consumed();
  }
}

// Lets listings go while those held alone exceed the budget (the reads under way take memory
// only for a moment): the most recently used one that is not on the way to `keep` first.
void ListingCache::Evict(DirectoryId keep) {
  // Held entries kept beside packed ones go first: they are made again from the entries.
  for (size_t i = 0;
       i < held_.size() && root_.budget.exceeded() && held_bytes_ > root_.budget.limit(); ++i) {
    Slot& slot = slots_[held_[i]];
    if (slot.held.parked()) DropHeld(slot);
  }
  bool evicted = false;
  while (root_.budget.exceeded() && held_bytes_ > root_.budget.limit()) {
    auto victim = held_.end();
    for (auto it = held_.begin(); it != held_.end(); ++it) {
      if ((victim == held_.end() || slots_[*it].used > slots_[*victim].used) &&
          !ids_.Contains(*it, keep)) {
        victim = it;
      }
    }
    if (victim == held_.end()) break;
    Drop(slots_[*victim]);
    evicted = true;
  }
  if (evicted && pool_) pool_->Nudge();
}

void ListingCache::Recharge(DirectoryId dir) {
  ChargedListing& held = slots_[dir].held;
  if (!held.listing) return;
  held_bytes_ -= held.charge.bytes();
  held.Account();
  held_bytes_ += held.charge.bytes();
}

void ListingCache::Forget(DirectoryId dir) {
  if (!ids_.Known(dir)) return;
  Slot& slot = At(dir);
  Drop(slot);
  slot.ticket = 0;  // what the read under way brings is let go
  Settle(slot);
}

}  // namespace pc
