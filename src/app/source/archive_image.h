// The disk image in a compressed stream (gzip, xz, bzip2, zstd, ...) or in an archive (zip, 7z,
// rar, tar, each possibly compressed): the one image it holds, or the member that the user
// named, expanded into an image store.
#pragma once

#include <memory>
#include <string>

#include "app/source/image_store.h"
#include "pc/drives/disk.h"
#include "pc/host/file_disk.h"

namespace app {

/// An expanded image and how it was found.
struct ArchiveImage {
  std::unique_ptr<pc::FileDisk> disk;
  std::string formats;  // the archive's own formats, outermost first: "gzip", "gzip+tar", "zip"
  std::string member;   // the member's name in an archive; empty for a stream
};

/// Expands what `disk` (a stream or an archive; `outer` is its format's name) holds: a stream's
/// whole content, or the member of an archive named `member`, or else the one member whose
/// content is a disk image. Returns false with a one-line reason: a damaged or truncated
/// archive, an encrypted member, no disk image or several (the reason lists them), an image too
/// large for the store.
bool ExpandArchive(pc::Disk& disk, const std::string& outer, const std::string& member,
                   const StoreLimits& limits, ArchiveImage* image, std::string* error);

}  // namespace app
