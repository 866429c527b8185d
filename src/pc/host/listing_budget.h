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
/// fill: beyond it, a listing packed away keeps only its packed entries. Half: a million
/// entries' held entries (24 MB) then fit, and the drive's thread does not make them again
/// while the reads are done (a tenth of the run on 270 x 3,700); the largest trees, whose
/// packed listings fill the budget, keep only those.
inline constexpr size_t kHeldShare = 2;

/// A listing and the charge of the memory it takes. While it is held and not in use, its
/// entries may be packed away (PackEntries), which takes a fraction of their room; its held
/// entries may be kept beside them, so that finds are answered without unpacking them. A
/// listing whose held entries are every position's and which has no directory to enter is
/// parked with those alone, and how each entry's host name is had: its entries are made again
/// from them, and packed only once the held entries are to go.
struct ChargedListing {
  ChargedListing() = default;
  ChargedListing(std::unique_ptr<HostListing> held, ListingBudget& budget)
      : listing(std::move(held)), charge(budget) {
    Account();
  }

  /// Charges what the listing takes now, its packed entries included.
  void Account() { charge.Set(listing->Bytes() + packed_.size() + name_bits_.capacity()); }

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

  /// Lets the held entries go; the entries of a listing parked with them alone are packed
  /// first.
  void DropHeld() {
    if (!listing->held_made()) return;
    if (parked_ && !has_packed_) {
      EntriesFromHeld();
      packed_ = PackEntries(listing->entries);
      has_packed_ = true;
      std::vector<HostEntry>().swap(listing->entries);
      std::vector<uint8_t>().swap(name_bits_);
    }
    listing->DropHeld();
    Account();
  }

  /// Packs the entries away (once; the packed form is kept from then on) and lets them go; the
  /// held entries go as well unless `keep_held`.
  void Park(bool keep_held = false) { Park(keep_held, false); }

  /// Park, for a listing with no directory to enter: the others are parked once their
  /// directories have been given their ids.
  void ParkLeaf() {
    if (!Enterable()) Park(true, true);
  }

  /// The entries back at hand, as they were packed.
  void Unpark() {
    if (!parked_) return;
    if (has_packed_) {
      UnpackEntries(packed_.bytes(), packed_count_, listing->entries);
    } else {
      EntriesFromHeld();
      std::vector<uint8_t>().swap(name_bits_);
    }
    parked_ = false;
    Account();
  }

  std::unique_ptr<HostListing> listing;
  BudgetCharge charge;

 private:
  // Whether an entry is a directory to enter, whose value the held entries do not give.
  bool Enterable() const {
    return std::any_of(listing->entries.begin(), listing->entries.end(),
                       [](const HostEntry& entry) { return entry.enterable(); });
  }

  // `leaf`: known to have no directory to enter.
  void Park(bool keep_held, bool leaf) {
    if (!keep_held) DropHeld();
    if (parked_) return;
    if (!has_packed_) {
      if (keep_held && listing->held_made() && listing->held_whole() && (leaf || !Enterable())) {
        KeepNameBits();
      } else {
        packed_ = PackEntries(listing->entries);
        has_packed_ = true;
      }
    }
    packed_count_ = listing->entries.size();
    std::vector<HostEntry>().swap(listing->entries);
    parked_ = true;
    Account();
  }

  // How each entry's host name is had, four entries to a byte, the first in its low bits.
  void KeepNameBits() {
    const std::vector<HostEntry>& entries = listing->entries;
    const size_t count = entries.size();
    name_bits_.resize((count + 3) / 4);
    for (size_t i = 0; i < count; i += 4) {
      unsigned bits = 0;
      for (size_t k = 0; k < 4 && i + k < count; ++k) {
        bits |= static_cast<unsigned>(entries[i + k].attributes >> 6) << (2 * k);
      }
      name_bits_[i / 4] = static_cast<uint8_t>(bits);
    }
  }

  // The entries made again from the held entries, which hold every position's, and the name
  // bits: none of them is a directory to enter, so each one's value is its size.
  void EntriesFromHeld() {
    std::span<const HeldEntry> held = listing->Held();
    const size_t first = listing->has_dots ? 2 : 0;
    std::vector<HostEntry> entries;
    entries.reserve(packed_count_);
    for (size_t i = 0; i < packed_count_; ++i) {
      const HeldEntry& from = held[first + i];
      HostEntry& entry = entries.emplace_back();
      entry.name_template = from.name_template();
      const auto bits = static_cast<uint8_t>(((name_bits_[i / 4] >> (2 * (i % 4))) & 3) << 6);
      entry.attributes = from.attributes() | bits;
      entry.stamp = {from.time(), from.date()};
      entry.value = from.size();
    }
    listing->entries.swap(entries);
  }

  PackedEntries packed_;            // the entries packed, once parked
  std::vector<uint8_t> name_bits_;  // parked with the held entries alone: their name bits
  size_t packed_count_ = 0;
  bool has_packed_ = false;
  bool parked_ = false;
};

}  // namespace pc
