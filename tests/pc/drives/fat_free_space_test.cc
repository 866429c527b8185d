// Counting a FAT image's free clusters: the same figure as mtools, entry by entry at every
// position of the word-wise scan, and on a FAT of many blocks with the host's progress hook
// between them, so that a run can be stopped in the middle of a long count.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc/drives/fat_image_drive.h"
#include "pc/drives/fat_volume.h"
#include "pc/frontend.h"
#include "pc/host/file_disk.h"
#include "support/fat_image.h"
#include "support/sparse_fat.h"
#include "support/temp_dir.h"

namespace pc {
namespace {

using testing_support::FatImage;
using testing_support::FatKind;
using testing_support::SparseFat32;
using testing_support::TempDir;

std::unique_ptr<Drive> Mount(const std::string& path) {
  std::string error;
  std::unique_ptr<Drive> drive = OpenFatImage(OpenDiskFile(path, &error), {}, &error);
  EXPECT_NE(nullptr, drive) << error;
  return drive;
}

uint32_t FreeClusters(Drive& drive) {
  DiskSpace space;
  EXPECT_TRUE(drive.FreeSpace(space).ok());
  return space.free_clusters;
}

std::unique_ptr<FatVolume> OpenVolume(const std::string& path) {
  std::string error;
  std::unique_ptr<FatVolume> volume = FatVolume::Open(OpenDiskFile(path, &error), &error);
  EXPECT_NE(nullptr, volume) << error;
  return volume;
}

uint32_t CountFree(FatVolume& volume) {
  uint32_t free = 0;
  EXPECT_TRUE(volume.CountFreeClusters([] {}, &free).ok());
  return free;
}

// Clusters taken by hand (no file holds them) at each of the four places of a 64-bit word, and
// the last ones: the count is mdir's free clusters less those. (mdir reads a FAT32 volume's
// free count from its information sector, so the figure is taken before the patches.)
TEST(FatFreeSpaceTest, FreeClustersAsMtoolsCountsThem) {
  for (FatKind kind : {FatKind::Floppy12, FatKind::Fat16, FatKind::Fat32}) {
    TempDir dir;
    FatImage image = FatImage::Make(dir.path().string(), kind);
    image.Copy("FILE.TXT", 5000);
    FatGeometry geometry = OpenVolume(image.path())->geometry();
    uint64_t free = image.FreeBytes() / geometry.cluster_bytes();
    if (kind != FatKind::Floppy12) {
      uint32_t last = geometry.last_cluster();
      for (uint32_t cluster : {100u, 101u, 102u, 103u, last / 2, last - 1, last}) {
        uint64_t width = static_cast<uint64_t>(geometry.fat_bits / 8);
        uint64_t at = geometry.fat_offset() + cluster * width;
        if (kind == FatKind::Fat16) {
          image.PatchU16(at, 0xFFF7);  // bad clusters: not free
        } else {
          image.PatchU32(at, 0x0FFFFFF7);
        }
      }
      free -= 7;
    }
    EXPECT_EQ(free, CountFree(*OpenVolume(image.path()))) << image.path();
    std::unique_ptr<Drive> drive = Mount(image.path());
    ASSERT_NE(nullptr, drive);
    if (kind != FatKind::Fat32) {
      EXPECT_EQ(image.FreeBytes() / geometry.cluster_bytes(), FreeClusters(*drive));
    }
  }
}

// FAT32 has 28 bits to a cluster number: an entry whose low 28 bits are zero is free.
TEST(FatFreeSpaceTest, Fat32EntriesAreTheirLow28Bits) {
  TempDir dir;
  SparseFat32 volume(dir.path().string(), 70000, 1);
  volume.SetEntry(3, 0xF0000000);  // free
  volume.SetEntry(4, 0x00000001);
  volume.SetEntry(5, 0x10000000);  // free
  volume.SetEntry(6, 0x0FFFFFF7);
  volume.SetEntry(volume.clusters() + 1, 5);  // the last cluster
  // Beyond the last cluster, in the FAT's slack: no cluster at all.
  volume.SetEntry(volume.clusters() + 2, 0);
  EXPECT_EQ(70000u - 4, CountFree(*OpenVolume(volume.path())));
}

// A FAT of 64 MiB (16 million clusters, a 64 GiB volume claimed by a sparse file) is read in
// blocks with the progress hook called between them; a hook that ends the run stops the count
// there, and a count that runs to the end has every block's entries, the blocks' edges too.
TEST(FatFreeSpaceTest, LongCountCallsTheProgressHookAndCanBeStopped) {
  TempDir dir;
  constexpr uint32_t kClusters = 16'000'000;
  SparseFat32 volume(dir.path().string(), kClusters, 8);
  constexpr uint32_t kPerBlock = (1 << 20) / 4;  // entries in one block of the count
  for (uint32_t cluster : {2 + kPerBlock - 1, 2 + kPerBlock, kClusters + 1}) {
    volume.SetEntry(cluster, 0x0FFFFFFF);
  }
  std::unique_ptr<Drive> drive = Mount(volume.path());
  ASSERT_NE(nullptr, drive);

  int calls = 0;
  drive->set_progress([&calls] {
    if (++calls == 3) throw ProgramEnd{130, true};
  });
  DiskSpace space;
  EXPECT_THROW(drive->FreeSpace(space), ProgramEnd);
  EXPECT_EQ(3, calls);

  calls = 0;
  uint32_t free = 0;
  std::unique_ptr<FatVolume> whole = OpenVolume(volume.path());
  ASSERT_TRUE(whole->CountFreeClusters([&calls] { ++calls; }, &free).ok());
  EXPECT_EQ(kClusters - 4, free);
  EXPECT_GE(calls, 60);
}

}  // namespace
}  // namespace pc
