// The kernel and the DOS library on the real drives: a host folder in a temporary directory
// and a FAT image made by mkfs.fat and mtools.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dir_op.h"
#include "dos/disk_info.h"
#include "dos/dos_calls.h"
#include "dos/error_code.h"
#include "dos/library.h"
#include "pc/drives/fat_image_drive.h"
#include "pc/host/file_disk.h"
#include "pc/host/host_folder_drive.h"
#include "pc/machine.h"
#include "support/fat_image.h"
#include "support/machine_with_c.h"
#include "support/temp_dir.h"

namespace dos {
namespace {

// Runs directory searches, DirOp and DiskInfo through the whole path from library to kernel to a
// real host folder or FAT image. Each test first builds its files, then mounts them as C:, and
// only then uses FindAll and Dir. FindAll collects the names of a search in the order found, and
// Dir returns DirOp's error code after checking that C: stayed current.
class RealDriveTest : public ::testing::Test {
 protected:
  // The drive goes into C: once the test has filled it.
  void Mount(std::unique_ptr<pc::Drive> drive) { pc_.MountC(std::move(drive)); }

  // The names that find first and find next return, through the library's DTA.
  std::vector<std::string> FindAll(const std::string& pattern, uint8_t attributes) {
    // Both find calls leave their result in the DTA and ReadFound takes it from there, so it has
    // to be set before the search starts.
    calls::SetDta(library_);
    std::vector<std::string> names;
    DosResult r = calls::FindFirst(library_, pattern, attributes);
    for (; !r.failed; r = calls::FindNext(library_)) {
      names.push_back(calls::ReadFound(library_).Name());
    }
    // A search must end because the names ran out. A pattern that matches nothing has to end with
    // the same code, so a wrong path cannot pass for an empty listing.
    EXPECT_EQ(pc::dos_error::kNoMoreFiles, r.dosError);
    return names;
  }

  int16_t Dir(int16_t op, const std::string& path) {
    int16_t drive = 0;
    int16_t error = -99;
    // DirOp takes the string by reference and may write into it, so it gets a copy.
    std::string text = path;
    DirOp(library_, op, drive, text, error);
    EXPECT_EQ(3, drive);
    return error;
  }

  testing_support::TempDir temp_;
  testing_support::MachineWithC pc_;
  // These references are bound from pc_, so pc_ has to be declared before them.
  pc::Machine& machine_ = pc_.machine();
  Library& library_ = pc_.library();
};

TEST_F(RealDriveTest, HostFolderListsWalksAndRefusesWrites) {
  temp_.File("c/readme.txt", 5);
  temp_.File("c/.profile", 1);
  temp_.File("c/Long File Name.text", 3);
  temp_.File("c/util/bin/tool.exe", 7);
  std::string error;
  Mount(pc::OpenHostFolder((temp_.path() / "c").string(), {}, &error));

  // The long name appears in its short 8.3 form, .profile is left out, and UTIL is missing because
  // attributes 0 ask for plain files only.
  EXPECT_EQ((std::vector<std::string>{"LONGFI~1.TEX", "README.TXT"}), FindAll("C:\\*.*", 0));
  // The directory attribute adds directories to the plain files. The two files are absent because
  // a pattern without a dot matches only names without an extension.
  EXPECT_EQ((std::vector<std::string>{"UTIL"}), FindAll("C:\\*", pc::attr::kDirectory));
  EXPECT_EQ((std::vector<std::string>{".", "..", "TOOL.EXE"}),
            FindAll("c:\\util\\bin\\*.*", pc::attr::kDirectory));

  EXPECT_EQ(0, Dir(dir_op::kChangeDirectory, "UTIL\\BIN"));
  EXPECT_EQ(0, Dir(dir_op::kChangeDirectory, "..\\.."));
  // The two steps up have already reached the root, so this path would climb out of the mounted
  // folder.
  EXPECT_EQ(error_code::kPathNotFound, Dir(dir_op::kChangeDirectory, "..\\..\\..\\ETC"));
  EXPECT_EQ(error_code::kAccessDenied, Dir(dir_op::kMakeDirectory, "NEW"));  // read-only volume
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "c" / "NEW"));
}

TEST_F(RealDriveTest, WritableHostFolderMakesAndRemovesDirectories) {
  temp_.Folder("c");
  std::string error;
  pc::HostFolderOptions options;
  options.writable = true;
  Mount(pc::OpenHostFolder((temp_.path() / "c").string(), options, &error));

  EXPECT_EQ(0, Dir(dir_op::kMakeDirectory, "NEW"));
  EXPECT_EQ((std::vector<std::string>{"NEW"}), FindAll("*.*", pc::attr::kDirectory));
  EXPECT_EQ(0, Dir(dir_op::kChangeDirectory, "NEW"));
  // NEW is current at this point, which blocks its removal until the change back to the root.
  EXPECT_EQ(error_code::kCurrentDirectory, Dir(dir_op::kRemoveDirectory, "\\NEW"));
  EXPECT_EQ(0, Dir(dir_op::kChangeDirectory, "\\"));
  EXPECT_EQ(0, Dir(dir_op::kRemoveDirectory, "NEW"));
  EXPECT_TRUE(FindAll("*.*", pc::attr::kDirectory).empty());
}

TEST_F(RealDriveTest, FatImageListsLikeMdirAndIsWriteProtected) {
  auto image =
      testing_support::FatImage::Make(temp_.path().string(), testing_support::FatKind::Fat16);
  image.Mkdir("UTIL");
  image.Mkdir("UTIL\\BIN");
  image.Copy("UTIL\\A.TXT", 10);
  image.Copy("UTIL\\HIDDEN.SYS", 10);
  image.Attrib("UTIL\\HIDDEN.SYS", "+h");
  image.Copy("UTIL\\B.DAT", 2048);
  image.Label("SURVEY");
  std::string error;
  Mount(pc::OpenFatImage(pc::OpenDiskFile(image.path(), &error), {}, &error));

  std::vector<std::string> listed;
  for (const auto& entry : image.List("UTIL")) listed.push_back(entry.name);
  // The vectors are compared in order, so the search must return the entries in the same sequence
  // as the image's own listing, hidden file included.
  EXPECT_EQ(listed, FindAll("C:\\UTIL\\*.*", pc::attr::kDirectory | pc::attr::kHidden));
  EXPECT_EQ((std::vector<std::string>{"A.TXT", "B.DAT"}), FindAll("C:\\UTIL\\*.*", 0));
  // The label attribute on its own finds nothing but the label, although UTIL lies in the same
  // root.
  EXPECT_EQ((std::vector<std::string>{"SURVEY"}), FindAll("C:\\*.*", pc::attr::kVolumeLabel));
  EXPECT_EQ((std::vector<std::string>{"UTIL"}), FindAll("C:\\*.*", pc::attr::kDirectory));

  // Unlike the read-only host folder, which answers kAccessDenied, the write-protected image
  // raises a critical error. The library's trap takes it, so no prompt is counted.
  EXPECT_EQ(error_code::kFailOnInt24, Dir(dir_op::kMakeDirectory, "NEW"));
  EXPECT_EQ(error_code::kFailOnInt24, Dir(dir_op::kRemoveDirectory, "UTIL\\BIN"));
  EXPECT_EQ(0, machine_.dos().default_handler_prompts());

  int16_t drive = 3;
  std::string directory(65, ' ');
  int32_t free_bytes = 0, total_bytes = 0;
  int16_t code = -99;
  DiskInfo(library_, drive, directory, free_bytes, total_bytes, code);
  EXPECT_EQ(0, code);
  EXPECT_EQ(image.FreeBytes(), static_cast<uint64_t>(free_bytes));
  EXPECT_GT(total_bytes, free_bytes);
}

}  // namespace
}  // namespace dos
