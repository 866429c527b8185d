// A raw FAT12/16/32 image file (bare or behind an MBR partition table) as a read-only DOS drive.
#pragma once

#include <memory>
#include <string>

#include "pc/drives/drive.h"

namespace pc {

/// How a FAT image drive presents itself.
struct FatImageOptions {
  bool remote = false;  // report the drive as a network drive
};

/// Opens the image at `path` (a file or a block device) read-only and mounts its FAT volume.
/// Returns nullptr with a one-line reason in `error` when the image cannot be read, holds no
/// FAT volume, or the volume's boot sector fails a mount check.
///
/// Directory ids: 0 is the fixed root of a FAT12/16 volume; every other directory (the FAT32
/// root included) is its first cluster, and 1 stands for a directory entry whose cluster is
/// not a cluster of the volume, which reads as empty. A read position is the index of a 32-byte
/// slot. A read that the image cannot satisfy raises "sector not found" (the file is shorter
/// than it was at mount) or "data error" (an I/O error); a damaged chain only ends the listing.
std::unique_ptr<Drive> OpenFatImage(const std::string& path, const FatImageOptions& options,
                                    std::string* error);

}  // namespace pc
