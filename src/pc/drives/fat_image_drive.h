// A FAT12/16/32 volume on a disk (bare or behind an MBR partition table) as a read-only DOS drive.
#pragma once

#include <memory>
#include <string>

#include "pc/drives/disk.h"
#include "pc/drives/drive.h"

namespace pc {

/// How a FAT image drive presents itself.
struct FatImageOptions {
  bool remote = false;  // report the drive as a network drive
};

/// Mounts the FAT volume on `disk`, which it only reads. Returns nullptr with a one-line reason
/// in `error` when the disk holds no FAT volume or the volume's boot sector fails a mount
/// check (and at once, keeping `error`, when `disk` is null: a disk that could not be opened).
///
/// Directory ids: 0 is the fixed root of a FAT12/16 volume; every other directory (the FAT32
/// root included) is its first cluster, and 1 stands for a directory entry whose cluster is
/// not a cluster of the volume, which reads as empty. A read position is the index of a 32-byte
/// slot. A read that the disk cannot satisfy raises "sector not found" (the bytes are missing:
/// a file shorter than it was at mount) or "data error" (the medium failed), and is one of the
/// drive's ReadFailures; a damaged chain only ends the listing.
std::unique_ptr<Drive> OpenFatImage(std::unique_ptr<Disk> disk, const FatImageOptions& options,
                                    std::string* error);

}  // namespace pc
