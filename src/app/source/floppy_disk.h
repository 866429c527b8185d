// Floppy disk archives as disks: ImageDisk, TeleDisk, CopyQM, ApriDisk and CPCEMU DSK/EDSK
// images, read sector by sector through libdsk in a child process, so that a damaged image
// that upsets the library ends in a refusal, never in a crash of the run.
#pragma once

#include <memory>
#include <string>

#include "app/source/disk_format.h"
#include "pc/drives/disk.h"

namespace app {

/// Reads the whole floppy in `image` (in `format`, one of the floppy family) into memory, with
/// the sectors that it does not hold or holds with a data error marked as such: reading them
/// gives "missing" or a medium error. Returns nullptr with a one-line reason.
std::unique_ptr<pc::Disk> ReadFloppyImage(DiskFormat format, pc::Disk& image, std::string* error);

}  // namespace app
