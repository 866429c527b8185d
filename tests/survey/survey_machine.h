// A machine for survey tests: drive C: holds a host folder or a FAT image and is current, with
// the DOS library on top; plus the current drive and directory as DOS reports them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dos/dos_calls.h"
#include "dos/library.h"
#include "pc/drives/fat_image_drive.h"
#include "pc/drives/host_folder_drive.h"
#include "pc/machine.h"

namespace survey {

inline std::unique_ptr<pc::Drive> HostDrive(const std::string& folder) {
  std::string error;
  std::unique_ptr<pc::Drive> drive = pc::OpenHostFolder(folder, {}, &error);
  EXPECT_TRUE(drive) << error;
  return drive;
}

inline std::unique_ptr<pc::Drive> FatDrive(const std::string& image) {
  std::string error;
  std::unique_ptr<pc::Drive> drive = pc::OpenFatImage(image, {}, &error);
  EXPECT_TRUE(drive) << error;
  return drive;
}

/// A PC whose current drive is C:, holding `drive`.
class SurveyMachine {
 public:
  explicit SurveyMachine(std::unique_ptr<pc::Drive> drive) : library_(machine_) {
    machine_.dos().Mount(2, std::move(drive));
    machine_.dos().SetCurrentDrive(2);
  }

  pc::Machine& machine() { return machine_; }
  dos::Library& library() { return library_; }

  /// The current drive, 0 = A:.
  int CurrentDrive() {
    uint8_t drive = 0xFF;
    EXPECT_EQ(0, library_.shared_trap().Map(dos::calls::CurrentDrive(library_, drive)));
    return drive;
  }
  /// The current directory of the current drive, without leading backslash.
  std::string CurrentDirectory() {
    std::string directory = "?";
    EXPECT_EQ(0, library_.shared_trap().Map(dos::calls::CurrentDirectory(library_, 0, directory)));
    return directory;
  }
  void ChangeDirectory(const std::string& path) {
    ASSERT_FALSE(dos::calls::ChangeDirectory(library_, path + '\0').failed) << path;
  }

 private:
  pc::Machine machine_;
  dos::Library library_;
};

}  // namespace survey
