// The FAT image drive: directories as cluster chains (or the fixed root), their 32-byte
// entries as DOS shows them, the free space of the FAT, and a write-protected medium.
#include "pc/drives/fat_image_drive.h"

#include <algorithm>
#include <cstring>
#include <optional>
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

// Whether the 11 bytes of a stored name hold a dot, eight bytes at a time.
bool HasDot(const uint8_t* name) {
  auto dot_in = [](uint64_t word) {
    uint64_t x = word ^ 0x2E2E2E2E2E2E2E2Eu;  // a dot byte becomes 0
    return ((x - 0x0101010101010101u) & ~x & 0x8080808080808080u) != 0;
  };
  uint64_t first = 0, last = 0;
  std::memcpy(&first, name, 8);
  std::memcpy(&last, name + 3, 8);  // bytes 3 to 10
  return dot_in(first) || dot_in(last);
}

// The length of a blank-padded field without its trailing blanks.
size_t UsedLength(const uint8_t* field, size_t size) {
  while (size > 0 && field[size - 1] == ' ') --size;
  return size;
}

/// One directory's slots, read whole on its first use, as far as the image let them be read.
struct DirectorySlots {
  DirectoryId id = 0;
  uint64_t slots = 0;          // the slots the directory has, at most its entry limit
  std::vector<uint8_t> bytes;  // the slots read, in order; fewer than `slots` after a failure
  DriveStatus failure;         // the read error at the first slot not read
  DriveStatus chain_end;       // a FAT read error that cut the chain short
  uint64_t used = 0;
};

/// One directory's clusters in order, as far as the FAT leads, and why the walk stopped.
struct Chain {
  DirectoryId id = 0;
  std::vector<uint32_t> clusters;
  DriveStatus end = DriveStatus::Ok();  // a read error that cut the chain short
};

class FatImageDrive : public Drive {
 public:
  FatImageDrive(std::unique_ptr<FatVolume> volume, const FatImageOptions& options)
      : volume_(std::move(volume)), geometry_(volume_->geometry()), options_(options) {}

  DirectoryId Root() const override {
    return geometry_.fat_bits == 32 ? geometry_.root_cluster : kFixedRoot;
  }

  DriveStatus ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) override;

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

  bool remote() const override { return options_.remote; }

 private:
  bool IsFixedRoot(DirectoryId dir) const { return geometry_.fat_bits != 32 && dir == kFixedRoot; }
  const Chain& ChainOf(DirectoryId dir);
  DirectorySlots& SlotsOf(DirectoryId dir);
  void ForgetSlots(DirectoryId dir);
  void Decode(const uint8_t* slot, DirEntry& entry) const;
  DirectoryId DirectoryAt(uint32_t cluster, bool dot_entry) const;

  std::unique_ptr<FatVolume> volume_;
  FatGeometry geometry_;
  FatImageOptions options_;
  std::vector<Chain> chains_;  // most recently used first
  std::unordered_map<DirectoryId, DirectorySlots> directories_;
  DirectorySlots* last_ = nullptr;  // the one read last, the likeliest to be read next
  size_t directory_bytes_ = 0;
  uint64_t clock_ = 0;
  std::optional<uint32_t> free_clusters_;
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
      break;
    }
    cluster = next;
  }
  if (chains_.size() == kCachedChains) chains_.pop_back();
  chains_.insert(chains_.begin(), std::move(chain));
  return chains_.front();
}

// The slots of `dir`, read sector by sector on its first use, so that a read error stands
// where the sector that failed lies.
DirectorySlots& FatImageDrive::SlotsOf(DirectoryId dir) {
  if (last_ == nullptr || last_->id != dir) {
    auto held = directories_.find(dir);
    last_ = held == directories_.end() ? nullptr : &held->second;
  }
  if (last_ != nullptr) {
    last_->used = ++clock_;
    return *last_;
  }
  DirectorySlots read;
  read.id = dir;
  read.used = ++clock_;
  uint64_t sector = geometry_.bytes_per_sector;
  std::vector<std::pair<uint64_t, uint64_t>> extents;  // where the slots lie, and how many bytes
  if (IsFixedRoot(dir)) {
    read.slots = geometry_.root_entries;
    extents.emplace_back(geometry_.root_offset(), read.slots * kEntryBytes);
  } else {
    const Chain& chain = ChainOf(dir);
    read.chain_end = chain.end;
    read.slots = chain.clusters.size() * (geometry_.cluster_bytes() / kEntryBytes);
    for (uint32_t cluster : chain.clusters) {
      extents.emplace_back(geometry_.cluster_offset(cluster), geometry_.cluster_bytes());
    }
  }
  read.slots = std::min<uint64_t>(read.slots, kMaxDirectoryEntries);
  uint64_t wanted = read.slots * kEntryBytes;
  read.bytes.reserve(wanted);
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
    size_t size = static_cast<size_t>(std::min(run, wanted - read.bytes.size()));
    size_t at = read.bytes.size();
    read.bytes.resize(at + size);
    if (volume_->ReadThrough(offset, size, read.bytes.data() + at).ok()) {
      if (read.bytes.size() >= wanted) break;
      continue;
    }
    // The run failed somewhere: sector by sector, the entries before the bad one stand.
    read.bytes.resize(at);
    for (uint64_t done = 0; done < size; done += sector) {
      if (++pieces % kReadsPerProgress == 0) Progress();
      size_t piece = static_cast<size_t>(std::min<uint64_t>(sector, size - done));
      size_t end = read.bytes.size();
      read.bytes.resize(end + piece);
      DriveStatus status = volume_->Read(offset + done, piece, read.bytes.data() + end);
      if (!status.ok()) {
        read.bytes.resize(end);
        read.failure = status;
        break;
      }
    }
    if (!read.failure.ok()) break;
  }
  // Room for it: the least recently used directories go.
  directory_bytes_ += read.bytes.capacity();
  while (directory_bytes_ > kDirectoryBudget && !directories_.empty()) {
    auto oldest = std::min_element(
        directories_.begin(), directories_.end(),
        [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    ForgetSlots(oldest->first);
  }
  last_ = &directories_.emplace(dir, std::move(read)).first->second;
  return *last_;
}

void FatImageDrive::ForgetSlots(DirectoryId dir) {
  auto held = directories_.find(dir);
  if (held == directories_.end()) return;
  if (last_ == &held->second) last_ = nullptr;
  directory_bytes_ -= held->second.bytes.capacity();
  directories_.erase(held);
}

DriveStatus FatImageDrive::ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) {
  const DirectorySlots& directory = SlotsOf(dir);
  uint64_t read = directory.bytes.size() / kEntryBytes;
  for (uint64_t slot = position; slot < directory.slots; ++slot) {
    if (slot >= read) {
      // The read failed here. It is not kept: a retry reads the directory again.
      position = static_cast<uint32_t>(slot);
      DriveStatus failure = directory.failure;
      ForgetSlots(dir);
      return failure;
    }
    const uint8_t* bytes = directory.bytes.data() + slot * kEntryBytes;
    if (bytes[0] == kEndOfDirectory) {
      position = static_cast<uint32_t>(slot);
      return DriveStatus::Error(dos_error::kNoMoreFiles);
    }
    if (bytes[0] == kDeleted || IsLongNameAttribute(bytes[11])) continue;
    Decode(bytes, entry);
    position = static_cast<uint32_t>(slot + 1);
    return DriveStatus::Ok();
  }
  position = static_cast<uint32_t>(std::max<uint64_t>(position, directory.slots));
  // A chain cut short by a failed FAT read ends with that error rather than a quiet end.
  if (!directory.chain_end.ok() && directory.slots < kMaxDirectoryEntries) {
    return directory.chain_end;
  }
  return DriveStatus::Error(dos_error::kNoMoreFiles);
}

// Where slot `slot` of a directory lies: in the fixed root (no chain) or in its chain, which
// holds the slot.
std::optional<std::string> FatImageDrive::RealName(DirectoryId parent,
                                                   const std::string& dos_name) {
  uint32_t position = 0;
  DirEntry entry;
  while (ReadEntry(parent, position, entry).ok()) {
    if (entry.name != dos_name || entry.attributes == attr::kVolumeLabel) continue;
    // The entry is the slot before `position`; the slots before it may spell its long name.
    const DirectorySlots& directory = SlotsOf(parent);
    auto read = [&](uint64_t slot, FatSlot& bytes) {
      if ((slot + 1) * kEntryBytes > directory.bytes.size()) return false;
      std::copy_n(directory.bytes.data() + slot * kEntryBytes, bytes.size(), bytes.begin());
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

void FatImageDrive::Decode(const uint8_t* slot, DirEntry& entry) const {
  // The name in place, without a string made on the way; 05h stands for a first byte E5h.
  size_t base = UsedLength(slot, 8);
  size_t extension = UsedLength(slot + 8, 3);
  entry.name.assign(reinterpret_cast<const char*>(slot), base);
  if (base > 0 && slot[0] == kStandsForE5) entry.name[0] = '\xE5';
  if (extension > 0) {
    entry.name += '.';
    entry.name.append(reinterpret_cast<const char*>(slot + 8), extension);
  }
  // A name without a dot anywhere is its own template, as stored.
  if (!HasDot(slot)) {
    std::memcpy(entry.name_template.data(), slot, entry.name_template.size());
    if (slot[0] == kStandsForE5) entry.name_template[0] = '\xE5';
  } else {
    entry.name_template = TemplateOfName(entry.name);
  }
  entry.attributes = slot[11];
  entry.time = static_cast<uint16_t>(U16(slot + 0x16));
  entry.date = static_cast<uint16_t>(U16(slot + 0x18));
  entry.size = U16(slot + 0x1C) | (U16(slot + 0x1E) << 16);
  entry.child = 0;
  entry.enterable = false;
  if (entry.attributes & attr::kVolumeLabel) {
    entry.attributes = attr::kVolumeLabel;
    return;
  }
  if (entry.attributes & attr::kDirectory) {
    uint32_t cluster = U16(slot + 0x1A);
    if (geometry_.fat_bits == 32) cluster |= U16(slot + 0x14) << 16;
    entry.child = DirectoryAt(cluster, entry.name == "." || entry.name == "..");
    entry.enterable = true;
  }
}

DriveStatus FatImageDrive::FreeSpace(DiskSpace& space) {
  if (!free_clusters_) {
    uint32_t free = 0;
    DriveStatus status = volume_->CountFreeClusters([this] { Progress(); }, &free);
    if (!status.ok()) return status;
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

std::unique_ptr<Drive> OpenFatImage(const std::string& path, const FatImageOptions& options,
                                    std::string* error) {
  std::unique_ptr<FatVolume> volume = FatVolume::Open(path, error);
  if (volume == nullptr) return nullptr;
  return std::make_unique<FatImageDrive>(std::move(volume), options);
}

}  // namespace pc
