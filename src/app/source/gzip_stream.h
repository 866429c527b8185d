// A gzip stream expanded by zlib itself: libarchive's gzip reader skips each member's trailer,
// so a flipped byte of the data would pass unseen; zlib checks every member's CRC-32 and length.
#pragma once

#include <memory>
#include <string>

#include "app/source/image_store.h"
#include "pc/drives/disk.h"
#include "pc/host/file_disk.h"

namespace app {

/// Expands the gzip stream `disk` (one member or several, concatenated; bytes after the last
/// that begin no member are ignored, as gzip ignores them) into an image store. Returns false
/// with the rest of a line that begins "gzip stream": " is damaged: incorrect data check",
/// " is truncated or damaged: ...", ": the image expands past 2 TiB, ...".
bool ExpandGzip(pc::Disk& disk, const StoreLimits& limits, std::unique_ptr<pc::FileDisk>* image,
                std::string* error);

}  // namespace app
