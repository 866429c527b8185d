// The empty floppy: nothing to read, nothing to write.
#include "pc/drives/empty_floppy_drive.h"

namespace pc {

DriveStatus EmptyFloppyDrive::ReadEntry(DirectoryId, uint32_t&, DirEntry&) {
  return NotReady();
}

DriveStatus EmptyFloppyDrive::MakeDirectory(DirectoryId, const std::string&) {
  return NotReady();
}

DriveStatus EmptyFloppyDrive::RemoveDirectory(DirectoryId, const std::string&) {
  return NotReady();
}

DriveStatus EmptyFloppyDrive::FreeSpace(DiskSpace&) {
  return NotReady();
}

}  // namespace pc
