// Finding a FAT volume in an image, checking its boot sector, and reading its sectors and FAT.
#include "pc/drives/fat_volume.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace pc {
namespace {

constexpr size_t kBootSectorBytes = 512;
constexpr size_t kCacheSlots = 64;
// The free-cluster count takes the FAT this much at a time (a few milliseconds of work, and one
// test for a range the disk holds no data for), and reads it in pieces of at most this much,
// into one buffer that stays in the cache and costs few page faults.
constexpr size_t kCountBlockBytes = 1 << 20;
constexpr size_t kCountPieceBytes = 128 << 10;
// The highest cluster count whose cluster numbers stay below FAT32's reserved values.
constexpr uint64_t kMaxFat32Clusters = 0x0FFFFFF4;

uint32_t U16(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8);
}
uint32_t U32(const uint8_t* p) {
  return U16(p) | (U16(p + 2) << 16);
}

bool PowerOfTwo(uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

// A boot sector starts with a jump over its BPB (EB xx or E9 xx xx); MBR code rarely does, and
// when it does its BPB-shaped bytes fail the checks.
bool StartsWithJump(const uint8_t* sector) {
  return sector[0] == 0xEB || sector[0] == 0xE9;
}

bool IsFatPartitionType(uint8_t type) {
  return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0B || type == 0x0C ||
         type == 0x0E;
}

// Eight bytes in little-endian order, in one load.
uint64_t U64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The zero entries of a word of four 16-bit FAT entries: a lane is non-zero exactly when its
// low 15 bits carry into bit 15 or bit 15 is set; the multiply adds the four flags.
uint64_t ZeroLanes16(uint64_t word) {
  constexpr uint64_t kLow = 0x7FFF7FFF7FFF7FFF;
  uint64_t nonzero = ((((word & kLow) + kLow) | word) & ~kLow) >> 15;
  return 4 - ((nonzero * 0x0001000100010001) >> 48);
}

// The zero entries of a word of two FAT32 entries (their low 28 bits).
uint64_t ZeroLanes32(uint64_t word) {
  uint64_t nonzero =
      (((word & 0x0FFFFFFF0FFFFFFF) + 0x7FFFFFFF7FFFFFFF) & 0x8000000080000000) >> 31;
  return 2 - ((nonzero + (nonzero >> 32)) & 3);
}

// The free entries among `count` FAT16 or FAT32 entries (`width` 2 or 4 bytes), a 64-bit word
// at a time; four words of free entries, the common case, cost one test.
uint64_t ZeroEntries(const uint8_t* entries, size_t count, size_t width) {
  constexpr size_t kRun = 32;  // bytes: four words
  uint64_t mask = width == 2 ? ~uint64_t{0} : 0x0FFFFFFF0FFFFFFF;
  uint64_t (*lanes)(uint64_t) = width == 2 ? ZeroLanes16 : ZeroLanes32;
  size_t bytes = count * width, at = 0;
  uint64_t zeros = 0;
  for (; at + kRun <= bytes; at += kRun) {
    uint64_t w0 = U64(entries + at), w1 = U64(entries + at + 8);
    uint64_t w2 = U64(entries + at + 16), w3 = U64(entries + at + 24);
    if (((w0 | w1 | w2 | w3) & mask) == 0) {
      zeros += kRun / width;
    } else {
      zeros += lanes(w0) + lanes(w1) + lanes(w2) + lanes(w3);
    }
  }
  for (; at < bytes; at += width) {
    uint32_t value = width == 2 ? U16(entries + at) : U32(entries + at) & 0x0FFFFFFF;
    zeros += value == 0;
  }
  return zeros;
}

// Reads the boot sector at `offset` and checks it; `looks_like_boot_sector` tells whether it
// began as one does.
bool TryVolume(Disk& disk, uint64_t offset, FatGeometry* geometry, std::string* reason,
               bool* looks_like_boot_sector) {
  uint8_t sector[kBootSectorBytes];
  DiskError error;
  *looks_like_boot_sector = false;
  if (!disk.Read(offset, sizeof sector, sector, &error)) {
    *reason = "boot sector beyond the end of the file";
    return false;
  }
  *looks_like_boot_sector = StartsWithJump(sector);
  if (!*looks_like_boot_sector) {
    *reason = "no FAT boot sector";
    return false;
  }
  return ReadFatGeometry(sector, offset, disk.size(), geometry, reason);
}

// The critical error that a failed read of the disk raises.
DriveStatus ReadFailed(const DiskError& error) {
  return DriveStatus::Critical(error.missing ? critical_error::kSectorNotFound
                                             : critical_error::kDataError);
}

}  // namespace

bool ReadFatGeometry(const uint8_t* sector, uint64_t volume_offset, uint64_t file_size,
                     FatGeometry* geometry, std::string* reason) {
  FatGeometry g;
  g.bytes_per_sector = U16(sector + 0x0B);
  g.sectors_per_cluster = sector[0x0D];
  g.reserved_sectors = U16(sector + 0x0E);
  g.fat_count = sector[0x10];
  g.root_entries = U16(sector + 0x11);
  g.total_sectors = U16(sector + 0x13);
  if (g.total_sectors == 0) g.total_sectors = U32(sector + 0x20);
  g.fat_sectors = U16(sector + 0x16);
  bool fat32_layout = g.fat_sectors == 0;
  if (fat32_layout) g.fat_sectors = U32(sector + 0x24);

  if (!PowerOfTwo(g.bytes_per_sector) || g.bytes_per_sector < 512 || g.bytes_per_sector > 4096) {
    *reason = "bytes per sector " + std::to_string(g.bytes_per_sector) +
              " is not a power of two from 512 to 4096";
    return false;
  }
  if (!PowerOfTwo(g.sectors_per_cluster)) {
    *reason =
        "sectors per cluster " + std::to_string(g.sectors_per_cluster) + " is not a power of two";
    return false;
  }
  if (g.reserved_sectors == 0) {
    *reason = "no reserved sectors";
    return false;
  }
  if (g.fat_count != 1 && g.fat_count != 2) {
    *reason = std::to_string(g.fat_count) + " FATs (one or two expected)";
    return false;
  }
  if ((uint64_t{g.root_entries} * 32) % g.bytes_per_sector != 0) {
    *reason = "root directory of " + std::to_string(g.root_entries) +
              " entries does not fill whole sectors";
    return false;
  }
  uint64_t meta_sectors =
      g.reserved_sectors + uint64_t{g.fat_count} * g.fat_sectors + g.root_sectors();
  if (g.total_sectors <= meta_sectors) {
    *reason = "volume of " + std::to_string(g.total_sectors) + " sectors has no data area";
    return false;
  }
  uint64_t clusters = (g.total_sectors - meta_sectors) / g.sectors_per_cluster;
  if (clusters == 0) {
    *reason = "volume has no data clusters";
    return false;
  }
  g.fat_bits = clusters < 4085 ? 12 : clusters < 65525 ? 16 : 32;
  if (g.fat_bits == 32 && clusters > kMaxFat32Clusters) {
    *reason = std::to_string(clusters) + " clusters are too many for FAT32";
    return false;
  }
  g.cluster_count = static_cast<uint32_t>(clusters);
  if (g.root_entries == 0 && g.fat_bits != 32) {
    *reason = "no root directory entries on a FAT" + std::to_string(g.fat_bits) + " volume";
    return false;
  }
  // The FAT holds entries 0 and 1 and one for each cluster.
  uint64_t fat_bytes_needed = ((clusters + 2) * static_cast<uint64_t>(g.fat_bits) + 7) / 8;
  if (uint64_t{g.fat_sectors} * g.bytes_per_sector < fat_bytes_needed) {
    *reason = "FAT of " + std::to_string(g.fat_sectors) + " sectors is too small for " +
              std::to_string(clusters) + " clusters";
    return false;
  }
  uint64_t volume_bytes = uint64_t{g.total_sectors} * g.bytes_per_sector;
  if (volume_offset > file_size || volume_bytes > file_size - volume_offset) {
    *reason = "volume of " + std::to_string(volume_bytes) + " bytes does not fit in the file (" +
              std::to_string(file_size) + " bytes)";
    return false;
  }
  if (g.fat_bits == 32) g.root_cluster = U32(sector + 0x2C);
  *geometry = g;
  return true;
}

std::unique_ptr<FatVolume> FatVolume::Open(std::unique_ptr<Disk> disk, std::string* error) {
  if (disk == nullptr) return nullptr;  // `error` says why already
  FatGeometry geometry;
  std::string reason;
  bool looks = false;
  if (TryVolume(*disk, 0, &geometry, &reason, &looks)) {
    return std::unique_ptr<FatVolume>(new FatVolume(std::move(disk), 0, geometry));
  }
  // The reason to give when nothing mounts: a FAT partition's, else the first sector's when it
  // looked like a boot sector, else that there is no volume at all.
  std::string failure = looks ? reason : "no FAT volume found";
  bool partition_failure = false;

  uint8_t mbr[kBootSectorBytes];
  DiskError read_error;
  if (disk->Read(0, sizeof mbr, mbr, &read_error)) {
    for (int i = 0; i < 4; ++i) {
      const uint8_t* entry = mbr + 0x1BE + 16 * i;
      uint64_t start = U32(entry + 8);
      if (!IsFatPartitionType(entry[4]) || start == 0) continue;
      uint64_t offset = start * kBootSectorBytes;
      if (TryVolume(*disk, offset, &geometry, &reason, &looks)) {
        return std::unique_ptr<FatVolume>(new FatVolume(std::move(disk), offset, geometry));
      }
      if (!partition_failure) {
        failure = "partition " + std::to_string(i + 1) + ": " + reason;
        partition_failure = true;
      }
    }
  } else if (!read_error.missing) {
    failure =
        std::string("cannot read the first sector: ") + std::strerror(read_error.error_number);
  }
  *error = failure;
  return nullptr;
}

FatVolume::FatVolume(std::unique_ptr<Disk> disk, uint64_t offset, const FatGeometry& geometry)
    : disk_(std::move(disk)), offset_(offset), geometry_(geometry), cache_(kCacheSlots) {}

FatVolume::~FatVolume() = default;

bool FatVolume::ReadDisk(uint64_t position, size_t size, uint8_t* out) {
  return disk_->Read(position, size, out, &last_error_);
}

DriveStatus FatVolume::Sector(uint64_t sector, const uint8_t** bytes) {
  CachedSector& slot = cache_[sector % cache_.size()];
  if (slot.sector != sector) {
    slot.bytes.resize(geometry_.bytes_per_sector);
    slot.sector = UINT64_MAX;
    if (!ReadDisk(offset_ + sector * geometry_.bytes_per_sector, slot.bytes.size(),
                  slot.bytes.data())) {
      return ReadFailed(last_error_);
    }
    slot.sector = sector;
  }
  *bytes = slot.bytes.data();
  return DriveStatus::Ok();
}

DriveStatus FatVolume::Read(uint64_t position, size_t size, uint8_t* out) {
  uint32_t sector_size = geometry_.bytes_per_sector;
  if (position + size > uint64_t{geometry_.total_sectors} * sector_size) {
    return DriveStatus::Critical(critical_error::kSectorNotFound);
  }
  while (size > 0) {
    const uint8_t* bytes = nullptr;
    DriveStatus status = Sector(position / sector_size, &bytes);
    if (!status.ok()) return status;
    size_t within = position % sector_size;
    size_t n = std::min<size_t>(size, sector_size - within);
    std::memcpy(out, bytes + within, n);
    out += n;
    position += n;
    size -= n;
  }
  return DriveStatus::Ok();
}

DriveStatus FatVolume::ReadThrough(uint64_t position, size_t size, uint8_t* out) {
  if (position + size > uint64_t{geometry_.total_sectors} * geometry_.bytes_per_sector) {
    return DriveStatus::Critical(critical_error::kSectorNotFound);
  }
  if (!ReadDisk(offset_ + position, size, out)) return ReadFailed(last_error_);
  return DriveStatus::Ok();
}

DriveStatus FatVolume::FatEntry(uint32_t cluster, uint32_t* value) {
  // Entry n sits at bit n * width of the FAT; FAT12 entries share bytes, so read the bytes the
  // entry touches and shift it out. FAT32 uses the low 28 bits.
  int bits = geometry_.fat_bits;
  uint64_t bit = uint64_t{cluster} * bits;
  size_t shift = bit % 8;
  size_t bytes_needed = (shift + static_cast<size_t>(bits) + 7) / 8;
  uint8_t raw[4] = {0, 0, 0, 0};
  DriveStatus status = Read(geometry_.fat_offset() + bit / 8, bytes_needed, raw);
  if (!status.ok()) return status;
  uint32_t word = U32(raw) >> shift;
  uint32_t mask = bits == 32 ? 0x0FFFFFFF : (1u << bits) - 1;
  *value = word & mask;
  return DriveStatus::Ok();
}

DriveStatus FatVolume::CountFreeClusters(const std::function<void()>& progress, uint32_t* free) {
  uint64_t zeros = 0;
  if (geometry_.fat_bits == 12) {
    // At most 4,084 entries that share bytes: one at a time.
    for (uint32_t cluster = 2; cluster <= geometry_.last_cluster(); ++cluster) {
      uint32_t value = 0;
      DriveStatus status = FatEntry(cluster, &value);
      if (!status.ok()) return status;
      zeros += value == 0;
    }
  } else {
    size_t width = static_cast<size_t>(geometry_.fat_bits) / 8;
    // Entries 0 and 1 stand for no cluster.
    uint64_t start = offset_ + geometry_.fat_offset() + 2 * width;
    const size_t block_entries = kCountBlockBytes / width, piece_entries = kCountPieceBytes / width;
    // No larger than the FAT, and not filled first: the reads fill what is used of it.
    std::unique_ptr<uint8_t[]> piece(new uint8_t[static_cast<size_t>(
        std::min<uint64_t>(geometry_.cluster_count, piece_entries) * width)]);
    for (uint64_t done = 0; done < geometry_.cluster_count;) {
      size_t count =
          static_cast<size_t>(std::min<uint64_t>(geometry_.cluster_count - done, block_entries));
      uint64_t at = start + done * width;
      if (disk_->Unallocated(at, count * width)) {
        zeros += count;  // an unallocated range of a sparse disk reads as zeros
      } else {
        for (size_t read = 0; read < count;) {
          size_t part = std::min(count - read, piece_entries);
          if (!ReadDisk(at + read * width, part * width, piece.get())) {
            return ReadFailed(last_error_);
          }
          zeros += ZeroEntries(piece.get(), part, width);
          read += part;
        }
      }
      done += count;
      progress();
    }
  }
  *free = static_cast<uint32_t>(zeros);
  return DriveStatus::Ok();
}

}  // namespace pc
