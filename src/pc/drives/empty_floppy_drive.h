// Drive A: of the emulated PC: a floppy drive with no disk in it.
#pragma once

#include "pc/drives/drive.h"

namespace pc {

/// A removable drive that holds no disk: every access raises "drive not ready".
class EmptyFloppyDrive : public Drive {
 public:
  DirectoryId Root() const override { return 0; }
  DriveStatus ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) override;
  DriveStatus MakeDirectory(DirectoryId parent, const std::string& name) override;
  DriveStatus RemoveDirectory(DirectoryId parent, const std::string& name) override;
  DriveStatus FreeSpace(DiskSpace& space) override;
  DriveStatus Ready() override { return NotReady(); }
  bool removable() const override { return true; }

 private:
  static DriveStatus NotReady() { return DriveStatus::Critical(critical_error::kDriveNotReady); }
};

}  // namespace pc
