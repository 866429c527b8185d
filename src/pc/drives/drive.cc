// What every drive can do through its own listing: find an entry by its name template.
#include "pc/drives/drive.h"

namespace pc {

DriveStatus Drive::FindEntry(DirectoryId dir, const NameTemplate& name_template, DirEntry& entry) {
  for (uint32_t position = 0;;) {
    uint32_t next = position;
    DriveStatus status = ReadEntry(dir, next, entry);
    // A drive that does not move on ends the listing rather than looping.
    if (status.dos_error == dos_error::kNoMoreFiles || (status.ok() && next <= position)) {
      return DriveStatus::Error(dos_error::kFileNotFound);
    }
    if (!status.ok()) return status;
    position = next;
    if (IsDotsName(entry.name) || (entry.attributes & attr::kVolumeLabel)) continue;
    bool given = entry.name_template[0] != '\0';
    if ((given ? entry.name_template : TemplateOfName(entry.name)) == name_template) {
      return DriveStatus::Ok();
    }
  }
}

}  // namespace pc
