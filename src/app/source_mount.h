// What the drives C: and D: hold: a host directory, or a FAT image in a file or on a block
// device, told apart by what the path is.
#pragma once

#include <memory>
#include <string>

#include "pc/drives/drive.h"

namespace app {

/// How a source is to be shown.
struct SourceOptions {
  bool writable = false;  // host folders only
  bool remote = false;
};

/// Opens `path` as a DOS volume: a directory as a host folder, a regular file or a block
/// device as a FAT image (read-only, never written), checked by its content, into `drive`.
/// Returns false with a one-line `error` naming the path and the reason when it cannot be
/// opened.
bool OpenSource(const std::string& path, const SourceOptions& options,
                std::unique_ptr<pc::Drive>* drive, std::string* error);

}  // namespace app
