// The memory that a host folder drive's listings and readers may take, and the charges against
// it that give their bytes back when they go.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pc/drives/host_listing.h"
#include "pc/host/packed_entries.h"

namespace pc {

/// A limit of memory and what is charged against it now, shared by the threads of one drive.
/// Nothing edits the figure but a BudgetCharge, so what is charged is always given back.
class ListingBudget {
 public:
  explicit ListingBudget(size_t limit) : limit_(limit) {}
  ListingBudget(const ListingBudget&) = delete;
  ListingBudget& operator=(const ListingBudget&) = delete;

  size_t limit() const { return limit_; }
  size_t used() const { return used_.load(std::memory_order_relaxed); }
  bool exceeded() const { return used() > limit_; }

 private:
  friend class BudgetCharge;
  const size_t limit_;
  std::atomic<size_t> used_{0};
};

/// Some bytes charged against a budget, given back when the charge is reset or destroyed. Move
/// only; one thread at a time uses a charge.
class BudgetCharge {
 public:
  BudgetCharge() = default;
  explicit BudgetCharge(ListingBudget& budget) : budget_(&budget) {}
  BudgetCharge(BudgetCharge&& other) noexcept
      : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}
  BudgetCharge& operator=(BudgetCharge&& other) noexcept {
    if (this != &other) {
      Set(0);
      budget_ = std::exchange(other.budget_, nullptr);
      bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
  }
  ~BudgetCharge() { Set(0); }

  /// Charges `bytes` in all, in place of what was charged before.
  void Set(size_t bytes) {
    if (budget_ == nullptr) return;
    if (bytes > bytes_) {
      budget_->used_.fetch_add(bytes - bytes_, std::memory_order_relaxed);
    } else {
      budget_->used_.fetch_sub(bytes_ - bytes, std::memory_order_relaxed);
    }
    bytes_ = bytes;
  }
  size_t bytes() const { return bytes_; }
  ListingBudget* budget() const { return budget_; }

 private:
  ListingBudget* budget_ = nullptr;
  size_t bytes_ = 0;
};

/// The share of a budget that held entries (HostListing::Held) kept beside packed entries may
/// fill: beyond it, a listing packed away keeps only its packed entries.
inline constexpr size_t kHeldShare = 8;

/// A listing and the charge of the memory it takes. While it is held and not in use, its
/// entries may be packed away (PackEntries), which takes a fraction of their room; its held
/// entries may be kept beside them, so that finds are answered without unpacking them.
struct ChargedListing {
  ChargedListing() = default;
  ChargedListing(std::unique_ptr<HostListing> held, ListingBudget& budget)
      : listing(std::move(held)), charge(budget) {
    Account();
  }

  /// Charges what the listing takes now, its packed entries included.
  void Account() { charge.Set(listing->Bytes() + packed_.capacity()); }

  /// Whether the entries are packed away, none of them at hand in `listing`.
  bool parked() const { return parked_; }

  /// Whether the budget has room for held entries beside packed ones: what is charged against
  /// it, with `more` bytes, within its held share.
  bool HeldFits(size_t more = 0) const {
    const ListingBudget* budget = charge.budget();
    return budget != nullptr && budget->used() + more <= budget->limit() / kHeldShare;
  }

  /// The held entries made, on the reading thread, where the budget has room for them.
  void HoldIfRoom() {
    if (listing->held_made() || !HeldFits(listing->positions() * sizeof(HeldEntry))) return;
    listing->Held();
    Account();
  }

  /// Lets the held entries go.
  void DropHeld() {
    if (!listing->held_made()) return;
    listing->DropHeld();
    Account();
  }

  /// Packs the entries away (once; the packed form is kept from then on) and lets them go; the
  /// held entries go as well unless `keep_held`.
  void Park(bool keep_held = false) {
    if (!keep_held) DropHeld();
    if (parked_) return;
    if (!has_packed_) {
      packed_ = PackEntries(listing->entries);
      has_packed_ = true;
    }
    packed_count_ = listing->entries.size();
    std::vector<HostEntry>().swap(listing->entries);
    parked_ = true;
    Account();
  }

  /// Park, for a listing with no directory to enter: the others are parked once their
  /// directories have been given their ids.
  void ParkLeaf() {
    if (std::none_of(listing->entries.begin(), listing->entries.end(),
                     [](const HostEntry& entry) { return entry.enterable(); })) {
      Park(true);
    }
  }

  /// The entries back at hand, as they were packed.
  void Unpark() {
    if (!parked_) return;
    UnpackEntries(packed_, packed_count_, listing->entries);
    parked_ = false;
    Account();
  }

  std::unique_ptr<HostListing> listing;
  BudgetCharge charge;

 private:
  std::string packed_;  // the entries packed, once parked
  size_t packed_count_ = 0;
  bool has_packed_ = false;
  bool parked_ = false;
};

}  // namespace pc
