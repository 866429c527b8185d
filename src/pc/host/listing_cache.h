// The listings of one host folder drive, for the drive's own thread: those it holds, found by
// directory id in constant time, those it has asked the read-ahead pool for, and the read
// failures of those it handed out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "pc/drives/host_listing.h"
#include "pc/host/host_directory_ids.h"
#include "pc/host/listing_read.h"
#include "pc/host/read_ahead_pool.h"

namespace pc {

/// Listings by directory id, read when they are asked for and, with a pool, read ahead of the
/// tree walk: when a listing comes in, its subdirectories that the walk will enter (plain
/// directories, not hidden, not system) are queued in the walk's order (depth first, in
/// listing order). Beyond the budget the most recently used listings go first,
/// except the asked-for directory's own and those of the directories above it: the tree walk
/// and the file scan come back to listings in the order in which they first read them, so that
/// the oldest are the ones needed next, and the walk re-reads the directories above the one it
/// is in. Should descriptors run out, nothing more is read ahead and the directory is read
/// again once the reads under way are done.
///
/// Everything here runs on the drive's own thread; the pool's workers only read.
class ListingCache {
 public:
  /// With `threads` < 0 nothing is read ahead and every read is done by the caller's thread.
  /// `progress` is called about every 20 ms while a read is waited for (it may throw).
  ListingCache(HostFolderRoot& root, int threads, std::function<void()> progress);
  ~ListingCache();
  ListingCache(const ListingCache&) = delete;
  ListingCache& operator=(const ListingCache&) = delete;

  /// The listing of `dir`, read when it is not held. Nullptr for an id never given out
  /// (kNoMoreFiles in `status`) or a read the host failed (its critical error in `status`; the
  /// next call reads again).
  HostListing* Get(DirectoryId dir, DriveStatus* status) {
    // The search under way asks for the same listing call after call: while no read has come
    // in, it is still held and still the one used last.
    if (dir == last_dir_ && last_ != nullptr && !(pool_ && pool_->has_finished())) return last_;
    return Fetch(dir, status);
  }

  /// The listing of `dir` where one is held and was read without failing, for its held
  /// entries: either at hand, as Get gives it, or packed away with its held entries kept
  /// (entries empty; only Held() and held_whole() to be used). Nullptr where Get would read,
  /// wait or fail, which is then left to Get.
  HostListing* Held(DirectoryId dir) {
    if (!(pool_ && pool_->has_finished())) {
      if (dir == last_dir_ && last_ != nullptr) return last_;
      if (dir == last_held_dir_ && last_held_ != nullptr && last_held_->held_made()) {
        return last_held_;
      }
    }
    return FetchHeld(dir);
  }

  /// The listing of `dir` as Held gives it, read (or waited for) when it is not held: packed
  /// away with its held entries kept where it was parked so, else as Get gives it. Nullptr
  /// where Get gives nullptr, with `status` as Get gives it.
  HostListing* GetHeld(DirectoryId dir, DriveStatus* status) {
    if (HostListing* held = Held(dir)) return held;
    return Fetch(dir, status, true);
  }

  /// Charges the listing of `dir` again, after it grew (its name index made).
  void Recharge(DirectoryId dir);

  /// Lets what is held or asked of `dir` go: the next Get reads it afresh.
  void Forget(DirectoryId dir);

  const HostDirectoryIds& ids() const { return ids_; }
  /// The failures of the listings handed out, each once, in the order met.
  const std::vector<ReadFailure>& failures() const { return failures_; }

  /// Listings queued to read ahead at most; the others are read when the walk gets there.
  static constexpr size_t kMostQueued = 4 * ReadAheadPool::kWindow;
  /// Listings whose entries are at hand at most, the others packed away: enough for the walk's
  /// way down and back.
  static constexpr size_t kMostAtHand = 8;

 private:
  struct Slot {
    ChargedListing held;       // the listing, or a failed read to be handed out once
    uint64_t used = 0;         // the clock at its last use; 0: read ahead and not yet used
    uint64_t ticket = 0;       // nonzero: the number of the read asked of it, not yet back
    bool ahead = false;        // read ahead and not yet used: counted in the pool's window
    bool asked_ahead = false;  // its read is queued ahead (counted in queued_)
    bool handed = false;       // its failures are recorded
    bool keyed = false;
    WalkKey key;
    DosStamp stamp = kFirstDosStamp;  // its own time, once read
  };

  HostListing* Fetch(DirectoryId dir, DriveStatus* status, bool held_will_do = false);
  HostListing* FetchHeld(DirectoryId dir);
  HostListing* Last(DirectoryId dir);
  Slot& At(DirectoryId dir);
  void Absorb();
  void Accept(FinishedRead read);
  void Settle(Slot& slot);
  void QueueChildren(DirectoryId dir);
  void Ask(DirectoryId dir, bool first);
  void ReadNow(DirectoryId dir);
  void Hand(Slot& slot);
  void Use(Slot& slot);
  void Touch(Slot& slot);
  void DropHeld(Slot& slot);
  void Drop(Slot& slot);
  void Park(Slot& slot);
  void Unpark(Slot& slot);
  void Evict(DirectoryId keep);
  void RunOutOfDescriptors();
  bool serial() const { return first_serial_ticket_ != UINT64_MAX; }

  HostFolderRoot& root_;
  const std::function<void()> progress_;
  HostDirectoryIds ids_;
  std::vector<Slot> slots_;           // by directory id
  std::vector<DirectoryId> held_;     // the ids whose slot holds a listing
  std::vector<DirectoryId> at_hand_;  // those whose entries are not packed away
  size_t held_bytes_ = 0;             // what their listings are charged
  uint64_t clock_ = 0;
  // The listing Get gave last and its directory's id, while it is held; else nullptr.
  HostListing* last_ = nullptr;
  DirectoryId last_dir_ = 0;
  // The listing Held gave last while packed away, and its directory's id, while it is held
  // and keeps its held entries; else nullptr.
  HostListing* last_held_ = nullptr;
  DirectoryId last_held_dir_ = 0;
  uint64_t tickets_ = 0;
  size_t queued_ = 0;  // reads queued ahead and not yet back
  // Once descriptors ran short, the first read made alone; none before.
  uint64_t first_serial_ticket_ = UINT64_MAX;
  ReaderScratch scratch_;  // for reads on the caller's thread
  std::unique_ptr<ReadAheadPool> pool_;
  std::vector<ReadFailure> failures_;
  std::set<std::tuple<DirectoryId, std::string, std::string>> recorded_;
};

}  // namespace pc
