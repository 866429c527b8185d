// The machine of the DOS, survey and main tests: a PC whose drive C: holds a drive made for
// the test (a host folder, a FAT image or a memory drive), with the DOS library on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dos/library.h"
#include "pc/host/host_folder_drive.h"
#include "pc/machine.h"
#include "support/memory_drive.h"

namespace testing_support {

/// A host folder or a FAT image as a drive; a test failure (and null) when it cannot be opened.
std::unique_ptr<pc::Drive> HostDrive(const std::string& folder,
                                     const pc::HostFolderOptions& options = {});
std::unique_ptr<pc::Drive> FatDrive(const std::string& image);

/// A PC whose C: holds `drive` at its root, C: current (or `start_drive`), and a DOS library
/// for the services under test. Without a drive C: stays empty until MountC.
class MachineWithC {
 public:
  explicit MachineWithC(std::unique_ptr<pc::Drive> drive = nullptr,
                        const pc::MachineConfig& config = {}, int start_drive = pc::kDriveC);
  MachineWithC(const MachineWithC&) = delete;
  MachineWithC& operator=(const MachineWithC&) = delete;

  pc::Machine& machine() { return machine_; }
  dos::Library& library() { return library_; }

  /// Puts `drive` in C:, at its root; a null drive fails the test.
  void MountC(std::unique_ptr<pc::Drive> drive);

  /// The current drive (0 = A:), and the current directory of the current drive as function
  /// 47h gives it ("" for the root).
  int CurrentDrive() const;
  std::string CurrentDirectory() const;
  /// Changes the current directory through DOS; a refusal fails the test.
  void ChangeDirectory(const std::string& path);

  /// Prompts the default critical-error handler stood for ("Abort, Retry, Fail?").
  int prompts() const { return machine_.dos().default_handler_prompts(); }

 private:
  pc::Machine machine_;
  dos::Library library_;
};

/// The fixture of the DOS service tests: C: is a memory drive holding UTIL, UTIL\BIN and DOS,
/// current at its root, and under the test's control through `c_`.
class MemoryDriveTest : public ::testing::Test {
 protected:
  MemoryDriveTest();

  int prompts() const { return pc_.prompts(); }

  MemoryDrive* c_ = nullptr;
  MachineWithC pc_;
  pc::Machine& machine_ = pc_.machine();
  dos::Library& library_ = pc_.library();
};

}  // namespace testing_support
