// The machine of the DOS, survey and main tests.
#include "support/machine_with_c.h"

#include "dos/dos_calls.h"
#include "pc/drives/fat_image_drive.h"
#include "pc/host/file_disk.h"

namespace testing_support {
namespace {

// A memory drive with a small tree; `control` keeps a pointer to it.
std::unique_ptr<pc::Drive> SmallTree(MemoryDrive** control) {
  auto drive = std::make_unique<MemoryDrive>();
  // Parents come before their children, because MemoryDrive drops an entry whose parent it cannot
  // find.
  drive->AddDirectory("UTIL");
  drive->AddDirectory("UTIL\\BIN");
  drive->AddDirectory("DOS");
  *control = drive.get();
  // Ownership moves to the caller but the object stays where it is, so *control is valid for as
  // long as the drive lives.
  return drive;
}

}  // namespace

std::unique_ptr<pc::Drive> HostDrive(const std::string& folder,
                                     const pc::HostFolderOptions& options) {
  std::string error;
  std::unique_ptr<pc::Drive> drive = pc::OpenHostFolder(folder, options, &error);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the null
  // drive still reaches the caller.
  EXPECT_TRUE(drive) << error;
  return drive;
}

std::unique_ptr<pc::Drive> FatDrive(const std::string& image) {
  std::string error;
  std::unique_ptr<pc::Drive> drive = pc::OpenFatImage(pc::OpenDiskFile(image, &error), {}, &error);
  EXPECT_TRUE(drive) << error;
  return drive;
}

MachineWithC::MachineWithC(std::unique_ptr<pc::Drive> drive, const pc::MachineConfig& config,
                           int start_drive)
    : machine_(config), library_(machine_) {
  // A null drive is allowed here and leaves C: unmounted, whereas MountC would fail the test.
  if (drive) MountC(std::move(drive));
  machine_.dos().SetCurrentDrive(start_drive);
}

void MachineWithC::MountC(std::unique_ptr<pc::Drive> drive) {
  // ASSERT leaves only this function, so a caller carries on after the failure.
  ASSERT_NE(nullptr, drive);
  machine_.dos().Mount(pc::kDriveC, std::move(drive));
}

int MachineWithC::CurrentDrive() const {
  return machine_.dos().current_drive();
}

std::string MachineWithC::CurrentDirectory() const {
  return machine_.dos().current_directory(machine_.dos().current_drive());
}

void MachineWithC::ChangeDirectory(const std::string& path) {
  ASSERT_FALSE(dos::calls::ChangeDirectory(library_, path).failed) << path;
}

// c_ is declared before pc_, so its null initializer has already run when SmallTree stores the
// pointer; in the other order it would wipe the pointer out.
MemoryDriveTest::MemoryDriveTest() : pc_(SmallTree(&c_)) {}

}  // namespace testing_support
