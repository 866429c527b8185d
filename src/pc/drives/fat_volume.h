// One FAT12/16/32 volume on a disk: finding it (bare or behind an MBR), the mount checks of its
// boot sector, sector reads through a small cache and the one FAT-entry reader.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/drives/disk.h"
#include "pc/drives/drive.h"

namespace pc {

/// The layout of a FAT volume as its boot sector gives it, after the mount checks.
struct FatGeometry {
  uint32_t bytes_per_sector = 0;
  uint32_t sectors_per_cluster = 0;
  uint32_t reserved_sectors = 0;
  uint32_t fat_count = 0;
  uint32_t fat_sectors = 0;   // of one FAT
  uint32_t root_entries = 0;  // fixed root slots (0 on FAT32)
  uint32_t total_sectors = 0;
  uint32_t root_cluster = 0;   // FAT32 only
  uint32_t cluster_count = 0;  // data clusters, numbered 2 .. cluster_count + 1
  int fat_bits = 0;            // 12, 16 or 32 (of which 28 are used)

  uint64_t cluster_bytes() const { return uint64_t{bytes_per_sector} * sectors_per_cluster; }
  uint32_t last_cluster() const { return cluster_count + 1; }
  bool IsCluster(uint32_t cluster) const { return cluster >= 2 && cluster <= last_cluster(); }
  // Byte offsets from the volume's first byte.
  uint64_t fat_offset() const { return uint64_t{reserved_sectors} * bytes_per_sector; }
  uint64_t root_offset() const {
    return fat_offset() + uint64_t{fat_count} * fat_sectors * bytes_per_sector;
  }
  uint64_t root_sectors() const {
    return (uint64_t{root_entries} * 32 + bytes_per_sector - 1) / bytes_per_sector;
  }
  uint64_t data_offset() const { return root_offset() + root_sectors() * bytes_per_sector; }
  uint64_t cluster_offset(uint32_t cluster) const {
    return data_offset() + uint64_t{cluster - 2} * cluster_bytes();
  }
};

/// Checks a boot sector (at least its first 512 bytes) of a volume that starts at
/// `volume_offset` on a disk of `file_size` bytes. Returns false with a one-line reason when a
/// mount check fails.
bool ReadFatGeometry(const uint8_t* sector, uint64_t volume_offset, uint64_t file_size,
                     FatGeometry* geometry, std::string* reason);

/// An open, read-only FAT volume. Reads go to the disk through a bounded sector cache; a read
/// that the disk cannot satisfy is a "sector not found" (bytes missing: a short file, a sector
/// not recorded) or "data error" (the medium failed) critical error, and last_error() says
/// what failed.
class FatVolume {
 public:
  /// Finds the volume on `disk`: the whole disk when its first sector is a FAT boot sector,
  /// else the first primary MBR partition of a FAT type whose boot sector passes the checks.
  /// Returns nullptr with a one-line reason (and at once, keeping `error`, for no disk).
  static std::unique_ptr<FatVolume> Open(std::unique_ptr<Disk> disk, std::string* error);

  ~FatVolume();
  FatVolume(const FatVolume&) = delete;
  FatVolume& operator=(const FatVolume&) = delete;

  const FatGeometry& geometry() const { return geometry_; }
  uint64_t offset() const { return offset_; }

  /// Reads `size` bytes at `position` (from the volume's start).
  DriveStatus Read(uint64_t position, size_t size, uint8_t* out);

  /// As Read, in one read of the file past the sector cache: for many sectors at once.
  DriveStatus ReadThrough(uint64_t position, size_t size, uint8_t* out);

  /// The FAT entry of `cluster` (a valid cluster number), from the first FAT.
  DriveStatus FatEntry(uint32_t cluster, uint32_t* value);

  /// Counts the free clusters (FAT entry 0) of the first FAT, reading it in large blocks and
  /// calling `progress` after each. A read that fails ends the count with its error.
  DriveStatus CountFreeClusters(const std::function<void()>& progress, uint32_t* free);

  /// What the disk said of the last read that failed.
  const DiskError& last_error() const { return last_error_; }

 private:
  FatVolume(std::unique_ptr<Disk> disk, uint64_t offset, const FatGeometry& geometry);
  bool ReadDisk(uint64_t position, size_t size, uint8_t* out);

  struct CachedSector {
    uint64_t sector = UINT64_MAX;
    std::vector<uint8_t> bytes;
  };
  DriveStatus Sector(uint64_t sector, const uint8_t** bytes);

  std::unique_ptr<Disk> disk_;
  DiskError last_error_;
  uint64_t offset_;
  FatGeometry geometry_;
  std::vector<CachedSector> cache_;
};

}  // namespace pc
