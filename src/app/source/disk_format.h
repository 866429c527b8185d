// What a disk holds, told by its content alone: a container format whose header it starts
// with, a CD-ROM volume, or else bytes for the FAT reader to look at.
#pragma once

#include <cstdint>
#include <string>

#include "pc/drives/disk.h"

namespace app {

/// The formats a source can be in.
enum class DiskFormat {
  kRaw,  // no container: a FAT volume, bare or behind a partition table, or nothing at all
  kIso,  // an ISO 9660 volume (a hybrid one behind its partition table too)
  // Floppy disk archives, read by libdsk.
  kImageDisk,
  kTeleDisk,
  kCopyQm,
  kApriDisk,
  kCpcDsk,
  kCpcEdsk,
  // Virtual machine disks, each read by its library.
  kVhd,
  kVhdx,
  kVmdk,
  kQcow,
  // Compressed streams and archives, read by libarchive.
  kGzip,
  kXz,
  kBzip2,
  kZstd,
  kLzip,
  kCompress,
  kZip,
  kSevenZip,
  kRar,
  kTar,
};

/// How a format is read.
enum class FormatFamily { kRaw, kIso, kFloppy, kVirtual, kStream, kArchive };

FormatFamily FamilyOf(DiskFormat format);

/// The format's name in a report's source kind: "image", "iso", "imd", "td0", "copyqm",
/// "apridisk", "dsk", "edsk", "vhd", "vhdx", "vmdk", "qcow2", "gzip", "xz", "bzip2", "zstd",
/// "lzip", "compress", "zip", "7z", "rar", "tar".
const char* FormatName(DiskFormat format);

/// What the first bytes of a disk show.
struct Detected {
  DiskFormat format = DiskFormat::kRaw;
  std::string what;  // for kRaw: what the bytes look like when not a disk ("a PNG picture"),
                     // else empty
};

/// Tells the format of `disk` from its first 64 KiB and, for a fixed VHD, its last sector. A
/// read that fails is a raw disk, for the FAT reader to refuse with its reason.
Detected DetectFormat(pc::Disk& disk);

}  // namespace app
