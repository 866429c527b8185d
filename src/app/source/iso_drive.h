// An ISO 9660 volume (levels 1 to 3, with Joliet and Rock Ridge where present) as a CD-ROM
// drive, served as DOS served CD-ROM drives: through a CD-ROM extension working as a network
// redirector. Its tree is read whole at mount by libarchive's ISO 9660 reader.
#pragma once

#include <memory>
#include <string>

#include "pc/drives/disk.h"
#include "pc/drives/drive.h"

namespace app {

/// Mounts the ISO 9660 volume on `disk`. Returns nullptr with a one-line reason when its
/// descriptors or directories cannot be read.
///
/// What DOS is told: the drive is remote (IOCTL 4409h bit 12) and fixed (4408h answers, as
/// for a redirector drive that passes the query on); function 36h gives one 2048-byte sector a
/// cluster and the volume's size from its primary descriptor, none of it free (a CD-ROM has no
/// free space; a volume past 65,535 sectors is scaled as a large host folder is); every entry
/// is read-only (01h, directories 11h), "." and ".." lead each subdirectory, the primary
/// volume's identifier is the volume label. Names are the primary volume's ISO 9660 names
/// without their ";1" version, as 8.3 names or ~N aliases where they do not fit, in byte order
/// of those names; RealName gives the Rock Ridge or Joliet name. Making or removing a directory
/// is "access denied", as a redirector answers on a read-only share.
std::unique_ptr<pc::Drive> OpenIsoDrive(std::unique_ptr<pc::Disk> disk, std::string* error);

}  // namespace app
