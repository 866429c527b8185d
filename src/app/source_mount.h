// What the drives C: and D: hold: a host directory, or a disk told by its content: a FAT
// image (bare or behind a partition table) in a file or on a block device, a CD-ROM image, a
// floppy archive, a virtual machine disk, or any of them compressed or in an archive.
#pragma once

#include <memory>
#include <string>

#include "app/source/image_store.h"
#include "pc/drives/drive.h"

namespace app {

/// How a source is to be shown.
struct SourceOptions {
  bool writable = false;  // host folders only
  bool remote = false;
  StoreLimits limits;  // for images expanded from streams
};

/// A mounted source.
struct Source {
  std::unique_ptr<pc::Drive> drive;
  std::string kind;  // "folder", "image", "block device", or the formats that led to the
                     // volume, outermost first: "vhd", "gzip+image", "zip+imd", "iso"
};

/// Opens `path` as a DOS volume into `source`: a directory as a host folder, a regular file or
/// a block device by its content, read-only and never written. "ARCHIVE:NAME", where no file
/// `path` exists, names the member NAME of the archive ARCHIVE. Returns false with a one-line
/// `error` naming the path and the reason when it cannot be opened; nothing is left behind.
bool OpenSource(const std::string& path, const SourceOptions& options, Source* source,
                std::string* error);

}  // namespace app
