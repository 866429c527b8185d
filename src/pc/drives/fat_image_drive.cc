// The FAT image drive: directories as cluster chains (or the fixed root), their 32-byte
// entries as DOS shows them, the free space of the FAT, and a write-protected medium.
#include "pc/drives/fat_image_drive.h"

#include <algorithm>
#include <optional>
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

constexpr uint8_t kEndOfDirectory = 0x00;
constexpr uint8_t kDeleted = 0xE5;
constexpr uint8_t kStandsForE5 = 0x05;

// What function 36h's 16-bit fields hold as they stand.
constexpr uint32_t kMaxReportedClusters = 65535;
constexpr uint32_t kMaxReportedClusterBytes = 32768;

uint32_t U16(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8);
}

std::string TrimmedField(const uint8_t* bytes, size_t size) {
  std::string field(reinterpret_cast<const char*>(bytes), size);
  size_t end = field.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}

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
  uint64_t SlotOffset(const Chain* chain, uint64_t slot) const;
  void Decode(const uint8_t* slot, DirEntry& entry) const;
  DirectoryId DirectoryAt(uint32_t cluster, bool dot_entry) const;

  std::unique_ptr<FatVolume> volume_;
  FatGeometry geometry_;
  FatImageOptions options_;
  std::vector<Chain> chains_;  // most recently used first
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

DriveStatus FatImageDrive::ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) {
  uint64_t entries_per_cluster = geometry_.cluster_bytes() / kEntryBytes;
  const Chain* chain = nullptr;
  uint64_t slots = 0;
  if (IsFixedRoot(dir)) {
    slots = geometry_.root_entries;
  } else {
    chain = &ChainOf(dir);
    slots = chain->clusters.size() * entries_per_cluster;
  }
  slots = std::min<uint64_t>(slots, kMaxDirectoryEntries);

  for (uint64_t slot = position; slot < slots; ++slot) {
    uint8_t bytes[kEntryBytes];
    DriveStatus status = volume_->Read(SlotOffset(chain, slot), sizeof bytes, bytes);
    if (!status.ok()) {
      position = static_cast<uint32_t>(slot);
      return status;
    }
    if (bytes[0] == kEndOfDirectory) {
      position = static_cast<uint32_t>(slot);
      return DriveStatus::Error(dos_error::kNoMoreFiles);
    }
    if (bytes[0] == kDeleted || IsLongNameAttribute(bytes[11])) continue;
    Decode(bytes, entry);
    position = static_cast<uint32_t>(slot + 1);
    return DriveStatus::Ok();
  }
  position = static_cast<uint32_t>(std::max<uint64_t>(position, slots));
  // A chain cut short by a failed FAT read ends with that error rather than a quiet end.
  if (chain != nullptr && !chain->end.ok() && slots < kMaxDirectoryEntries) return chain->end;
  return DriveStatus::Error(dos_error::kNoMoreFiles);
}

// Where slot `slot` of a directory lies: in the fixed root (no chain) or in its chain, which
// holds the slot.
uint64_t FatImageDrive::SlotOffset(const Chain* chain, uint64_t slot) const {
  if (chain == nullptr) return geometry_.root_offset() + slot * kEntryBytes;
  uint64_t entries_per_cluster = geometry_.cluster_bytes() / kEntryBytes;
  return geometry_.cluster_offset(chain->clusters[slot / entries_per_cluster]) +
         (slot % entries_per_cluster) * kEntryBytes;
}

std::optional<std::string> FatImageDrive::RealName(DirectoryId parent,
                                                   const std::string& dos_name) {
  uint32_t position = 0;
  DirEntry entry;
  while (ReadEntry(parent, position, entry).ok()) {
    if (entry.name != dos_name || entry.attributes == attr::kVolumeLabel) continue;
    // The entry is the slot before `position`; the slots before it may spell its long name.
    const Chain* chain = IsFixedRoot(parent) ? nullptr : &ChainOf(parent);
    auto read = [&](uint64_t slot, FatSlot& bytes) {
      return volume_->Read(SlotOffset(chain, slot), bytes.size(), bytes.data()).ok();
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
  std::string base = TrimmedField(slot, 8);
  if (!base.empty() && static_cast<uint8_t>(base[0]) == kStandsForE5) base[0] = '\xE5';
  std::string extension = TrimmedField(slot + 8, 3);
  entry.name = extension.empty() ? base : base + "." + extension;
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
