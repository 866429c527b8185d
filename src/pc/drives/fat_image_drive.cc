// The FAT image drive: directories as cluster chains (or the fixed root), their 32-byte
// entries as DOS shows them, the free space of the FAT, and a write-protected medium.
#include "pc/drives/fat_image_drive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pc/drives/fat_long_name.h"
#include "pc/drives/fat_volume.h"

namespace pc {
namespace {

constexpr DirectoryId kFixedRoot = 0;
// The id of a directory entry whose cluster is not a cluster of the volume: it reads as empty.
constexpr DirectoryId kNoDirectory = 1;
constexpr uint32_t kEntryBytes = 32;
constexpr uint32_t kMaxDirectoryEntries = 65536;
// Chains of the most recently read directories that are kept, so that reading a directory
// slot by slot never walks its chain again.
constexpr size_t kCachedChains = 8;
// Directories are read whole on first use and kept while their slots take at most this much.
constexpr size_t kDirectoryBudget = size_t{16} << 20;
// Sectors or FAT entries read between two calls of the progress hook.
constexpr uint64_t kReadsPerProgress = 256;

constexpr uint8_t kEndOfDirectory = 0x00;
constexpr uint8_t kDeleted = 0xE5;
constexpr uint8_t kStandsForE5 = 0x05;

// What function 36h's 16-bit fields hold as they stand.
constexpr uint32_t kMaxReportedClusters = 65535;
constexpr uint32_t kMaxReportedClusterBytes = 32768;

uint32_t U16(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8);
}

// The number of bytes of `word` (little-endian, `bits` wide) up to its last one that is not
// 0: the length without its trailing blanks of a blank-padded field read into it and XORed
// with blanks.
template <typename Word>
size_t UsedBytes(Word word) {
  constexpr int kBits = static_cast<int>(sizeof(Word) * 8);
  return static_cast<size_t>(kBits - std::countl_zero(word) + 7) / 8;
}

// The lengths of a stored name's two fields without their trailing blanks.
size_t BaseLength(const uint8_t* slot) {
  uint64_t word;
  std::memcpy(&word, slot, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return UsedBytes(word ^ 0x2020202020202020u);
}
size_t ExtensionLength(const uint8_t* slot) {
  uint32_t word = slot[8] | uint32_t{slot[9]} << 8 | uint32_t{slot[10]} << 16;
  return UsedBytes(word ^ 0x202020u);
}

// Every directory but a volume label's entry can be entered.
bool Enterable(const HeldEntry& held) {
  return (held.attributes() & attr::kDirectory) != 0;
}

/// The directory a directory entry of a listing leads to, by the slot it stands at.
struct Child {
  uint16_t slot = 0;
  DirectoryId id = 0;
};

/// One directory, read whole on its first use and decoded, as far as the image let it be read.
struct DirectoryListing {
  DirectoryId id = 0;
  uint64_t slots = 0;       // the slots the directory has, at most its entry limit
  uint64_t read_slots = 0;  // the slots read, in order; fewer than `slots` after a failure
  DriveStatus failure;      // the read error at the first slot not read
  DiskError failure_cause;  // and what the disk said of it
  DriveStatus chain_end;    // a FAT read error that cut the chain short
  DiskError chain_cause;
  // In slot order, deleted and long-name slots left out, a run of end markers as one; a volume
  // label's attributes as the label bit alone.
  std::vector<HeldEntry> listed;
  std::vector<Child> children;  // of its directory entries, in slot order
  size_t next = 0;              // the one after the one read last, where a listing goes on
  uint64_t used = 0;
};

// The entry a listed slot of `listing` stands for, into `entry`.
void Show(const DirectoryListing& listing, const HeldEntry& listed, DirEntry& entry) {
  // Sized, then copied into: the string's own room holds any DOS name.
  entry.name.resize(listed.name_length);
  std::memcpy(entry.name.data(), listed.found.data() + HeldEntry::kName, listed.name_length);
  entry.name_template = listed.name_template();
  entry.attributes = listed.attributes();
  entry.time = listed.time();
  entry.date = listed.date();
  entry.size = listed.size();
  entry.enterable = Enterable(listed);
  entry.child = 0;
  if (entry.enterable) {
    auto child = std::partition_point(listing.children.begin(), listing.children.end(),
                                      [&](const Child& c) { return c.slot < listed.slot; });
    if (child != listing.children.end() && child->slot == listed.slot) entry.child = child->id;
  }
}

/// One directory's clusters in order, as far as the FAT leads, and why the walk stopped.
struct Chain {
  DirectoryId id = 0;
  std::vector<uint32_t> clusters;
  DriveStatus end = DriveStatus::Ok();  // a read error that cut the chain short
  DiskError cause;                      // and what the disk said of it
};

/// Where a directory was found: its parent and its DOS name there.
struct Parent {
  DirectoryId parent = 0;
  std::string name;
};

class FatImageDrive : public Drive {
 public:
  FatImageDrive(std::unique_ptr<FatVolume> volume, const FatImageOptions& options)
      : volume_(std::move(volume)), geometry_(volume_->geometry()), options_(options) {}

  DirectoryId Root() const override {
    return geometry_.fat_bits == 32 ? geometry_.root_cluster : kFixedRoot;
  }

  DriveStatus ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) override;
  std::span<const HeldEntry> HeldEntries(DirectoryId dir) override { return ListingOf(dir).listed; }
  DriveStatus FindEntry(DirectoryId dir, const NameTemplate& name_template,
                        DirEntry& entry) override;

  DriveStatus MakeDirectory(DirectoryId, const std::string&) override {
    return DriveStatus::Critical(critical_error::kWriteProtect);
  }
  DriveStatus RemoveDirectory(DirectoryId, const std::string&) override {
    return DriveStatus::Critical(critical_error::kWriteProtect);
  }

  DriveStatus FreeSpace(DiskSpace& space) override;

  /// The long name of `dos_name` in `parent`, from the long-name slots before its entry; else
  /// its short name in lower case where its flags say so.
  std::optional<std::string> RealName(DirectoryId parent, const std::string& dos_name) override;

  std::vector<ReadFailure> ReadFailures() const override { return failures_; }

  bool remote() const override { return options_.remote; }

 private:
  bool IsFixedRoot(DirectoryId dir) const { return geometry_.fat_bits != 32 && dir == kFixedRoot; }
  const Chain& ChainOf(DirectoryId dir);
  // Reads the slots of `dir` into `slots_read_` and sets the listing's slot counts and errors.
  void ReadSlots(DirectoryId dir, DirectoryListing& listing);
  // The listing of `dir`: the one read last without a call, any other through ReadListing.
  DirectoryListing& ListingOf(DirectoryId dir) {
    if (last_ == nullptr || last_->id != dir) return ReadListing(dir);
    last_->used = ++clock_;
    return *last_;
  }
  DirectoryListing& ReadListing(DirectoryId dir);
  void ForgetListing(DirectoryId dir);
  void Decode(const uint8_t* slot, uint32_t number, HeldEntry& listed) const;
  // The directory that the directory entry `slot`, decoded as `listed`, leads to.
  DirectoryId ChildOf(const uint8_t* slot, const HeldEntry& listed) const;
  DirectoryId DirectoryAt(uint32_t cluster, bool dot_entry) const;
  // What ReadEntry answers at `position` once the listed slots are behind it.
  DriveStatus EndOf(DirectoryListing& listing, uint32_t& position);
  // Keeps a failed read of `dir` among the read failures, once.
  void RecordFailure(DirectoryId dir, const DiskError& cause);
  // The path of `dir` from the root, its names as the medium holds them.
  std::string PathOf(DirectoryId dir);

  std::unique_ptr<FatVolume> volume_;
  FatGeometry geometry_;
  FatImageOptions options_;
  std::vector<Chain> chains_;  // most recently used first
  std::unordered_map<DirectoryId, DirectoryListing> directories_;
  DirectoryListing* last_ = nullptr;  // the one read last, the likeliest to be read next
  std::vector<uint8_t> slots_read_;   // the raw slots of the directory read last; kept for reuse
  std::vector<HeldEntry> decoded_;    // those slots decoded; kept for reuse
  size_t directory_bytes_ = 0;
  uint64_t clock_ = 0;
  std::optional<uint32_t> free_clusters_;
  std::unordered_map<DirectoryId, Parent> parents_;  // of every directory listed so far
  std::vector<ReadFailure> failures_;
  std::set<std::tuple<DirectoryId, int, std::string>> failures_met_;
  bool finding_path_ = false;  // reads made to name a failure are not failures of the run
};

const Chain& FatImageDrive::ChainOf(DirectoryId dir) {
  auto found = std::find_if(chains_.begin(), chains_.end(),
                            [dir](const Chain& chain) { return chain.id == dir; });
  if (found != chains_.end()) {
    std::rotate(chains_.begin(), found, found + 1);
    return chains_.front();
  }
  Chain chain;
  chain.id = dir;
  // No directory needs more clusters than its entry limit fills, and no chain can be longer
  // than the volume has clusters: either bound ends a chain that loops. A chain also ends where
  // it comes back to a cluster it has passed, so a loop lists its entries once.
  uint64_t entries_per_cluster = geometry_.cluster_bytes() / kEntryBytes;
  uint64_t longest =
      std::min<uint64_t>(geometry_.cluster_count,
                         (kMaxDirectoryEntries + entries_per_cluster - 1) / entries_per_cluster);
  uint32_t cluster = dir;
  std::unordered_set<uint32_t> seen;
  while (geometry_.IsCluster(cluster) && chain.clusters.size() < longest &&
         seen.insert(cluster).second) {
    if (chain.clusters.size() % kReadsPerProgress == kReadsPerProgress - 1) Progress();
    chain.clusters.push_back(cluster);
    uint32_t next = 0;
    DriveStatus status = volume_->FatEntry(cluster, &next);
    if (!status.ok()) {
      chain.end = status;
      chain.cause = volume_->last_error();
      break;
    }
    cluster = next;
  }
  if (chains_.size() == kCachedChains) chains_.pop_back();
  chains_.insert(chains_.begin(), std::move(chain));
  return chains_.front();
}

// Reads the slots of `dir` sector by sector where a larger read fails, so that a read error
// stands where the sector that failed lies.
void FatImageDrive::ReadSlots(DirectoryId dir, DirectoryListing& listing) {
  uint64_t sector = geometry_.bytes_per_sector;
  std::vector<std::pair<uint64_t, uint64_t>> extents;  // where the slots lie, and how many bytes
  if (IsFixedRoot(dir)) {
    listing.slots = geometry_.root_entries;
    extents.emplace_back(geometry_.root_offset(), listing.slots * kEntryBytes);
  } else {
    const Chain& chain = ChainOf(dir);
    listing.chain_end = chain.end;
    listing.chain_cause = chain.cause;
    listing.slots = chain.clusters.size() * (geometry_.cluster_bytes() / kEntryBytes);
    for (uint32_t cluster : chain.clusters) {
      extents.emplace_back(geometry_.cluster_offset(cluster), geometry_.cluster_bytes());
    }
  }
  listing.slots = std::min<uint64_t>(listing.slots, kMaxDirectoryEntries);
  uint64_t wanted = listing.slots * kEntryBytes;
  // The buffer only grows, so that reading one directory after another costs no new memory.
  if (slots_read_.size() < wanted) slots_read_.resize(wanted);
  uint64_t filled = 0;
  // Clusters that follow each other on the volume are read as one.
  std::vector<std::pair<uint64_t, uint64_t>> runs;
  for (const auto& [offset, size] : extents) {
    if (!runs.empty() && runs.back().first + runs.back().second == offset) {
      runs.back().second += size;
    } else {
      runs.emplace_back(offset, size);
    }
  }
  uint64_t pieces = 0;
  for (const auto& [offset, run] : runs) {
    size_t size = static_cast<size_t>(std::min(run, wanted - filled));
    if (volume_->ReadThrough(offset, size, slots_read_.data() + filled).ok()) {
      filled += size;
      if (filled >= wanted) break;
      continue;
    }
    // The run failed somewhere: sector by sector, the entries before the bad one stand.
    for (uint64_t done = 0; done < size; done += sector) {
      if (++pieces % kReadsPerProgress == 0) Progress();
      size_t piece = static_cast<size_t>(std::min<uint64_t>(sector, size - done));
      DriveStatus status = volume_->Read(offset + done, piece, slots_read_.data() + filled);
      if (!status.ok()) {
        listing.failure = status;
        listing.failure_cause = volume_->last_error();
        break;
      }
      filled += piece;
    }
    if (!listing.failure.ok()) break;
  }
  listing.read_slots = filled / kEntryBytes;
}

// The listing of `dir`, read and decoded on its first use.
DirectoryListing& FatImageDrive::ReadListing(DirectoryId dir) {
  auto held = directories_.find(dir);
  last_ = held == directories_.end() ? nullptr : &held->second;
  if (last_ != nullptr) {
    last_->used = ++clock_;
    return *last_;
  }
  DirectoryListing read;
  read.id = dir;
  read.used = ++clock_;
  ReadSlots(dir, read);
  auto passed_over = [](const uint8_t* bytes) {
    return bytes[0] == kDeleted || (bytes[0] != kEndOfDirectory && IsLongNameAttribute(bytes[11]));
  };
  // Decoded into the scratch listing, which only grows and is written in place, then copied
  // into room for exactly the slots listed (a run of end markers as one), so that the listing
  // is never moved.
  if (decoded_.size() < read.read_slots) decoded_.resize(static_cast<size_t>(read.read_slots));
  HeldEntry* const first = decoded_.data();
  HeldEntry* next = first;  // past the last one listed
  for (uint64_t slot = 0; slot < read.read_slots; ++slot) {
    const uint8_t* bytes = slots_read_.data() + slot * kEntryBytes;
    if (bytes[0] == kEndOfDirectory) {
      if (next == first || !next[-1].end_marker() || next[-1].last_slot() + 1 != slot) {
        *next++ = {.slot = static_cast<uint16_t>(slot), .name_length = HeldEntry::kEndMarkers};
      }
      // The run's last slot.
      next[-1].found[1] = static_cast<uint8_t>(slot);
      next[-1].found[2] = static_cast<uint8_t>(slot >> 8);
      continue;
    }
    if (passed_over(bytes)) continue;
    HeldEntry& decoded = *next++;
    Decode(bytes, static_cast<uint32_t>(slot), decoded);
    if (Enterable(decoded)) {
      DirectoryId child = ChildOf(bytes, decoded);
      read.children.push_back({decoded.slot, child});
      if (child != kNoDirectory && !IsDotsName(decoded.name())) {
        parents_.try_emplace(child, Parent{dir, std::string(decoded.name())});
      }
    }
  }
  read.listed.assign(first, next);
  // Room for it: the least recently used directories go.
  directory_bytes_ += read.listed.capacity() * sizeof(HeldEntry);
  while (directory_bytes_ > kDirectoryBudget && !directories_.empty()) {
    auto oldest = std::min_element(
        directories_.begin(), directories_.end(),
        [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    ForgetListing(oldest->first);
  }
  last_ = &directories_.emplace(dir, std::move(read)).first->second;
  return *last_;
}

void FatImageDrive::ForgetListing(DirectoryId dir) {
  auto held = directories_.find(dir);
  if (held == directories_.end()) return;
  if (last_ == &held->second) last_ = nullptr;
  directory_bytes_ -= held->second.listed.capacity() * sizeof(HeldEntry);
  directories_.erase(held);
}

DriveStatus FatImageDrive::ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) {
  DirectoryListing& listing = ListingOf(dir);
  const std::vector<HeldEntry>& listed = listing.listed;
  // The first listed slot that ends at or after `position`; a listing read in turn finds it
  // where the last read left off, without a search.
  size_t at = listing.next;
  bool follows = (at == listed.size() || listed[at].last_slot() >= position) &&
                 (at == 0 || listed[at - 1].last_slot() < position);
  if (!follows) {
    at = static_cast<size_t>(
        std::partition_point(listed.begin(), listed.end(),
                             [&](const HeldEntry& s) { return s.last_slot() < position; }) -
        listed.begin());
  }
  if (at == listed.size()) return EndOf(listing, position);
  const HeldEntry& found = listed[at];
  if (found.end_marker()) {
    position = std::max<uint32_t>(position, found.slot);
    listing.next = at;
    return DriveStatus::Error(dos_error::kNoMoreFiles);
  }
  Show(listing, found, entry);
  position = found.slot + 1;
  listing.next = at + 1;
  return DriveStatus::Ok();
}

DriveStatus FatImageDrive::EndOf(DirectoryListing& listing, uint32_t& position) {
  if (position < listing.slots && listing.read_slots < listing.slots) {
    // The read failed here. It is not kept: a retry reads the directory again.
    position = static_cast<uint32_t>(std::max<uint64_t>(position, listing.read_slots));
    DriveStatus failure = listing.failure;
    DirectoryId dir = listing.id;
    DiskError cause = listing.failure_cause;
    ForgetListing(dir);
    RecordFailure(dir, cause);
    return failure;
  }
  position = static_cast<uint32_t>(std::max<uint64_t>(position, listing.slots));
  // A chain cut short by a failed FAT read ends with that error rather than a quiet end.
  if (!listing.chain_end.ok() && listing.slots < kMaxDirectoryEntries) {
    DriveStatus chain_end = listing.chain_end;
    RecordFailure(listing.id, listing.chain_cause);  // may read other listings: `listing` goes
    return chain_end;
  }
  return DriveStatus::Error(dos_error::kNoMoreFiles);
}

void FatImageDrive::RecordFailure(DirectoryId dir, const DiskError& cause) {
  if (finding_path_ || !failures_met_.emplace(dir, cause.error_number, cause.call).second) return;
  finding_path_ = true;
  failures_.push_back({dir, PathOf(dir), cause.error_number, cause.call});
  finding_path_ = false;
}

std::string FatImageDrive::PathOf(DirectoryId dir) {
  std::string path;
  // A cross-linked tree can lead back to a directory passed: no deeper than DOS paths go.
  constexpr int kDeepest = 64;
  for (int depth = 0; dir != Root() && depth < kDeepest; ++depth) {
    auto found = parents_.find(dir);
    if (found == parents_.end()) break;
    const Parent& parent = found->second;
    std::string name = RealName(parent.parent, parent.name).value_or(parent.name);
    path = path.empty() ? name : name + "/" + path;
    dir = parent.parent;
  }
  return path;
}

// As a reading of the directory from its start would find it, over the decoded slots.
DriveStatus FatImageDrive::FindEntry(DirectoryId dir, const NameTemplate& name_template,
                                     DirEntry& entry) {
  DirectoryListing& listing = ListingOf(dir);
  for (const HeldEntry& listed : listing.listed) {
    if (listed.end_marker()) return DriveStatus::Error(dos_error::kFileNotFound);
    // A template starts with its name's first character, unless the name starts with a dot
    // (or is empty): most names are passed over without making their template.
    const uint8_t first = listed.found[HeldEntry::kName];
    if (listed.name_length > 0 && first != '.' && first != static_cast<uint8_t>(name_template[0])) {
      continue;
    }
    if (!SameTemplate(listed.name_template(), name_template) ||
        listed.attributes() == attr::kVolumeLabel || IsDotsName(listed.name())) {
      continue;
    }
    Show(listing, listed, entry);
    return DriveStatus::Ok();
  }
  uint32_t position = listing.listed.empty() ? 0 : listing.listed.back().slot + 1;
  DriveStatus end = EndOf(listing, position);
  return end.dos_error == dos_error::kNoMoreFiles ? DriveStatus::Error(dos_error::kFileNotFound)
                                                  : end;
}

std::optional<std::string> FatImageDrive::RealName(DirectoryId parent,
                                                   const std::string& dos_name) {
  uint32_t position = 0;
  DirEntry entry;
  while (ReadEntry(parent, position, entry).ok()) {
    if (entry.name != dos_name || entry.attributes == attr::kVolumeLabel) continue;
    // The entry is the slot before `position`; the slots before it may spell its long name,
    // so the directory's raw slots are read again.
    DirectoryListing raw;
    ReadSlots(parent, raw);
    auto read = [&](uint64_t slot, FatSlot& bytes) {
      if (slot + 1 > raw.read_slots) return false;
      std::copy_n(slots_read_.data() + slot * kEntryBytes, bytes.size(), bytes.begin());
      return true;
    };
    const uint64_t at = position - 1;
    FatSlot short_entry;
    if (!read(at, short_entry)) return std::nullopt;
    std::vector<FatSlot> before;
    for (uint64_t n = 1; n <= at && n <= kMaxLongNameSlots; ++n) {
      if (!read(at - n, before.emplace_back())) return std::nullopt;
      if (!IsLongNameAttribute(before.back()[11])) break;
    }
    if (std::optional<std::string> name = LongNameOf(short_entry, before)) return name;
    return LowerCasedName(short_entry, entry.name);
  }
  return std::nullopt;
}

DirectoryId FatImageDrive::DirectoryAt(uint32_t cluster, bool dot_entry) const {
  // "." and ".." store cluster 0 for the root.
  if (dot_entry && cluster == 0) return Root();
  return geometry_.IsCluster(cluster) ? cluster : kNoDirectory;
}

void FatImageDrive::Decode(const uint8_t* slot, uint32_t number, HeldEntry& listed) const {
  listed.slot = static_cast<uint16_t>(number);
  uint8_t* found = listed.found.data();
  // Whole fields are copied, the bytes past the name's length left over.
  size_t base = BaseLength(slot);
  size_t extension = ExtensionLength(slot);
  uint8_t* name = found + HeldEntry::kName;
  std::memcpy(name, slot, 8);
  // 05h stands for a first byte E5h.
  if (base > 0 && slot[0] == kStandsForE5) name[0] = 0xE5;
  size_t length = base;
  if (extension > 0) {
    name[base] = '.';
    std::memcpy(name + base + 1, slot + 8, 3);
    length = base + 1 + extension;
  }
  listed.name_length = static_cast<uint8_t>(length);
  // Time, date and size as they are stored, the time at 16h: the DOS order.
  uint8_t attributes = slot[11];
  std::memcpy(found + HeldEntry::kTime, slot + 0x16, 4);
  std::memcpy(found + HeldEntry::kSize, slot + 0x1C, 4);
  found[0] = (attributes & attr::kVolumeLabel) ? attr::kVolumeLabel : attributes;
}

DirectoryId FatImageDrive::ChildOf(const uint8_t* slot, const HeldEntry& listed) const {
  uint32_t cluster = U16(slot + 0x1A);
  if (geometry_.fat_bits == 32) cluster |= U16(slot + 0x14) << 16;
  return DirectoryAt(cluster, IsDotsName(listed.name()));
}

DriveStatus FatImageDrive::FreeSpace(DiskSpace& space) {
  if (!free_clusters_) {
    uint32_t free = 0;
    DriveStatus status = volume_->CountFreeClusters([this] { Progress(); }, &free);
    if (!status.ok()) {
      RecordFailure(Root(), volume_->last_error());
      return status;
    }
    free_clusters_ = free;
  }
  uint32_t total = geometry_.cluster_count;
  if (total <= kMaxReportedClusters && geometry_.cluster_bytes() <= kMaxReportedClusterBytes) {
    space.sectors_per_cluster = static_cast<uint16_t>(geometry_.sectors_per_cluster);
    space.bytes_per_sector = static_cast<uint16_t>(geometry_.bytes_per_sector);
    space.total_clusters = static_cast<uint16_t>(total);
    space.free_clusters = static_cast<uint16_t>(*free_clusters_);
  } else {
    // Reported as a host folder's space is: larger clusters where they make the volume fit.
    space = ScaleDiskSpace(geometry_.cluster_bytes(), total, *free_clusters_);
  }
  return DriveStatus::Ok();
}

}  // namespace

std::unique_ptr<Drive> OpenFatImage(std::unique_ptr<Disk> disk, const FatImageOptions& options,
                                    std::string* error) {
  std::unique_ptr<FatVolume> volume = FatVolume::Open(std::move(disk), error);
  if (volume == nullptr) return nullptr;
  return std::make_unique<FatImageDrive>(std::move(volume), options);
}

}  // namespace pc
