// A machine for survey tests: drive C: holds a host folder or a FAT image and is current, with
// the DOS library on top; plus the current drive and directory as DOS reports them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dos/library.h"
#include "pc/drives/fat_image_drive.h"
#include "pc/drives/host_folder_drive.h"
#include "pc/machine.h"
#include "survey/dos_calls.h"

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
    int drive = -1;
    EXPECT_EQ(0, dos_calls::CurrentDrive(library_, drive));
    return drive;
  }
  /// The current directory of the current drive, without leading backslash.
  std::string CurrentDirectory() {
    std::string directory = "?";
    EXPECT_EQ(0, dos_calls::CurrentDirectory(library_, directory));
    return directory;
  }
  void ChangeDirectory(const std::string& path) {
    ASSERT_EQ(0, dos_calls::ChangeDirectory(library_, path + '\0')) << path;
  }

 private:
  pc::Machine machine_;
  dos::Library library_;
};

}  // namespace survey
