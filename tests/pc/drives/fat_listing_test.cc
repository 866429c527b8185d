// The FAT image drive's decoded listings answer as a reading of the raw slots one by one
// would: a lookup by name as the listing read from its start finds it, and a read position
// anywhere, past the end marker too, gives the slot there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/drives/fat_image_drive.h"
#include "pc/host/file_disk.h"
#include "support/drive_listing.h"
#include "support/fat_image.h"
#include "support/temp_dir.h"

namespace pc {
namespace {

using testing_support::FatImage;
using testing_support::FatKind;
using testing_support::TempDir;

uint32_t Le16(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}

// The image offset of the fixed root of a FAT16 test image.
uint64_t RootOffset(const FatImage& image) {
  std::string boot = image.Read(image.volume_offset(), 512);
  uint64_t sector = Le16(boot, 0x0B);
  return image.volume_offset() +
         (Le16(boot, 0x0E) + uint64_t{static_cast<uint8_t>(boot[0x10])} * Le16(boot, 0x16)) *
             sector;
}

NameTemplate Template(const std::string& name) {
  return TemplateOfName(name);
}

TEST(FatListing, LookupsAgreeWithAReadingFromTheStart) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::Fat16);
  image.Label("DATA");
  image.Mkdir("SUB");
  image.Copy("README.TXT", 12);
  image.Copy("GONE.TXT", 1);
  image.Copy("A long file name.text", 3);
  image.Copy("SUB/INNER.DAT", 4);
  image.Delete("GONE.TXT");
  std::string error;
  std::unique_ptr<Drive> drive = OpenFatImage(OpenDiskFile(image.path(), &error), {}, &error);
  ASSERT_NE(nullptr, drive) << error;
  DirectoryId sub =
      testing_support::Find(testing_support::ReadAll(*drive, drive->Root()), "SUB")->child;
  struct Case {
    DirectoryId dir;
    const char* name;
  };
  // Present names, a deleted one, the label's, the dots and an absent one.
  for (const Case& c :
       {Case{drive->Root(), "README.TXT"}, Case{drive->Root(), "ALONGF~1.TEX"},
        Case{drive->Root(), "SUB"}, Case{drive->Root(), "GONE.TXT"}, Case{drive->Root(), "DATA"},
        Case{sub, "INNER.DAT"}, Case{sub, "."}, Case{sub, ".."}, Case{sub, "NOTHERE"}}) {
    DirEntry fast, slow;
    DriveStatus got = drive->FindEntry(c.dir, Template(c.name), fast);
    DriveStatus want = drive->Drive::FindEntry(c.dir, Template(c.name), slow);
    EXPECT_EQ(want.dos_error, got.dos_error) << c.name;
    EXPECT_EQ(want.critical, got.critical) << c.name;
    if (want.ok()) {
      EXPECT_EQ(slow.name, fast.name) << c.name;
      EXPECT_EQ(slow.attributes, fast.attributes) << c.name;
      EXPECT_EQ(slow.child, fast.child) << c.name;
    }
  }
}

// Slots after the end marker are only read from a position past it; reading from every
// position gives the next slot there, and the marker stays where it is.
TEST(FatListing, EveryReadPositionGivesTheSlotThere) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::Fat16);
  image.Copy("FIRST.TXT", 1);
  image.Copy("GONE.TXT", 1);
  image.Copy("THIRD.TXT", 1);
  image.Delete("GONE.TXT");
  const uint64_t root = RootOffset(image);
  // Slots 0-2 as written; slot 3 the end marker; a stray entry in slot 5.
  std::string stray = std::string("STRAY   BIN\x20", 12) + std::string(20, '\0');
  image.Patch(root + 5 * 32, stray);
  std::string error;
  std::unique_ptr<Drive> drive = OpenFatImage(OpenDiskFile(image.path(), &error), {}, &error);
  ASSERT_NE(nullptr, drive) << error;
  struct Expected {
    uint32_t from;
    const char* name;  // nullptr: the end, at `stop`
    uint32_t stop;
  };
  for (const Expected& e :
       {Expected{0, "FIRST.TXT", 1}, Expected{1, "THIRD.TXT", 3}, Expected{2, "THIRD.TXT", 3},
        Expected{3, nullptr, 3}, Expected{4, nullptr, 4}, Expected{5, "STRAY.BIN", 6},
        Expected{6, nullptr, 6}, Expected{100000, nullptr, 100000}}) {
    uint32_t position = e.from;
    DirEntry entry;
    DriveStatus status = drive->ReadEntry(drive->Root(), position, entry);
    if (e.name != nullptr) {
      ASSERT_TRUE(status.ok()) << e.from;
      EXPECT_EQ(e.name, entry.name) << e.from;
    } else {
      EXPECT_EQ(dos_error::kNoMoreFiles, status.dos_error) << e.from;
    }
    EXPECT_EQ(e.stop, position) << e.from;
  }
}

}  // namespace
}  // namespace pc
