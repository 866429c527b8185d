// The FAT image drive on real images made by mkfs.fat and mtools, checked against mdir, and on
// images damaged on purpose.
#include "pc/drives/fat_image_drive.h"
#include "pc/host/file_disk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <functional>
#include <utility>

#include "support/drive_listing.h"
#include "support/fat_image.h"
#include "support/faulty_disk.h"
#include "support/file_fingerprint.h"
#include "support/loop_device.h"
#include "support/temp_dir.h"

namespace pc {
namespace {

using testing_support::FatImage;
using testing_support::FatKind;
using testing_support::FaultyDisk;
using testing_support::Find;
using testing_support::ListedEntry;
using testing_support::ReadAll;
using testing_support::TempDir;

// One line per entry, as mdir's listing reads: "NAME.EXT <DIR>" or "NAME.EXT 1234".
std::string Describe(const std::vector<ListedEntry>& entries) {
  std::string text;
  for (const ListedEntry& e : entries) {
    text += e.name + (e.directory ? " <DIR>" : " " + std::to_string(e.size)) + "\n";
  }
  return text;
}

std::string Describe(const std::vector<DirEntry>& entries) {
  std::vector<ListedEntry> listed;
  for (const DirEntry& e : entries) {
    if (e.attributes & attr::kVolumeLabel) continue;  // mdir shows the label in its heading
    bool directory = (e.attributes & attr::kDirectory) != 0;
    listed.push_back({e.name, directory, directory ? 0 : e.size});
  }
  return Describe(listed);
}

std::unique_ptr<Drive> Mount(const FatImage& image, const FatImageOptions& options = {}) {
  std::string error;
  std::unique_ptr<Drive> drive = OpenFatImage(OpenDiskFile(image.path(), &error), options, &error);
  EXPECT_NE(nullptr, drive) << error;
  return drive;
}

uint32_t Le(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The layout of a test image, read from its boot sector, for patching it by hand.
struct Layout {
  uint64_t volume = 0;  // image offset of the boot sector
  uint32_t bytes_per_sector = 0, sectors_per_cluster = 0, reserved = 0, fats = 0;
  uint32_t fat_sectors = 0, root_entries = 0, total_sectors = 0;
  int fat_bits = 0;

  uint64_t fat(uint32_t n) const {
    return volume + (reserved + uint64_t{n} * fat_sectors) * bytes_per_sector;
  }
  uint64_t root() const { return fat(fats); }
  uint64_t data() const { return root() + uint64_t{root_entries} * 32; }
  uint64_t cluster_bytes() const { return uint64_t{bytes_per_sector} * sectors_per_cluster; }
  uint64_t cluster(uint32_t n) const { return data() + (n - 2) * cluster_bytes(); }
  uint64_t clusters() const {
    return (total_sectors - (data() - volume) / bytes_per_sector) / sectors_per_cluster;
  }
};

Layout LayoutOf(const FatImage& image) {
  std::string boot = image.Read(image.volume_offset(), 512);
  Layout l;
  l.volume = image.volume_offset();
  l.bytes_per_sector = Le(boot, 0x0B, 2);
  l.sectors_per_cluster = Le(boot, 0x0D, 1);
  l.reserved = Le(boot, 0x0E, 2);
  l.fats = Le(boot, 0x10, 1);
  l.root_entries = Le(boot, 0x11, 2);
  l.total_sectors = Le(boot, 0x13, 2) != 0 ? Le(boot, 0x13, 2) : Le(boot, 0x20, 4);
  l.fat_sectors = Le(boot, 0x16, 2) != 0 ? Le(boot, 0x16, 2) : Le(boot, 0x24, 4);
  l.fat_bits = image.kind() == FatKind::Floppy12 ? 12 : image.kind() == FatKind::Fat16 ? 16 : 32;
  return l;
}

// Writes FAT entry `cluster` in every FAT.
void SetFatEntry(FatImage& image, const Layout& l, uint32_t cluster, uint32_t value) {
  for (uint32_t n = 0; n < l.fats; ++n) {
    if (l.fat_bits == 12) {
      uint64_t at = l.fat(n) + cluster + cluster / 2;
      uint32_t old = Le(image.Read(at, 2), 0, 2);
      uint32_t word = cluster % 2 ? (old & 0x000F) | (value << 4) : (old & 0xF000) | value;
      image.PatchU16(at, static_cast<uint16_t>(word));
    } else if (l.fat_bits == 16) {
      image.PatchU16(l.fat(n) + cluster * 2, static_cast<uint16_t>(value));
    } else {
      image.PatchU32(l.fat(n) + cluster * 4, value);
    }
  }
}

// The image offset of the 32-byte entry named `name11` ("README  TXT") within `size` bytes.
uint64_t FindSlot(const FatImage& image, uint64_t start, size_t size, const std::string& name11) {
  std::string bytes = image.Read(start, size);
  for (size_t at = 0; at + 32 <= bytes.size(); at += 32) {
    if (bytes.compare(at, 11, name11) == 0) return start + at;
  }
  ADD_FAILURE() << "no entry " << name11;
  return 0;
}

struct Volume {
  FatKind kind;
  bool mbr;
  const char* name;
};

class FatImageListing : public testing::TestWithParam<Volume> {};

// Every directory, walked through the drive's ids, lists exactly what mdir lists; attributes,
// the dot entries and the free space agree with what mtools wrote.
TEST_P(FatImageListing, EveryDirectoryListsAsMdirDoes) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), GetParam().kind, GetParam().mbr);
  image.Label("DATA");
  image.Mkdir("SUB");
  image.Mkdir("SUB/DEEP");
  image.Mkdir("SUB/HIDDIR");
  image.Mkdir("EMPTY");
  image.Copy("README.TXT", 1234);
  image.Copy("GONE.TXT", 3);
  image.Copy("lower.txt", 5);
  image.Copy("A long file name.text", 7000);
  image.Copy("HIDDEN.SYS", 10);
  image.Copy("SUB/NOEXT", 0);
  image.Copy("SUB/DEEP/BIG.BIN", 100000);
  image.Attrib("README.TXT", "+r");
  image.Attrib("HIDDEN.SYS", "+h +s");
  image.Attrib("SUB/HIDDIR", "+h");
  image.Delete("GONE.TXT");
  image.Copy("LAST.DAT", 77);
  std::unique_ptr<Drive> drive = Mount(image);
  ASSERT_NE(nullptr, drive);

  std::vector<DirEntry> root = ReadAll(*drive, drive->Root());
  const DirEntry* label = Find(root, "DATA");
  ASSERT_NE(nullptr, label);
  EXPECT_EQ(attr::kVolumeLabel, label->attributes);
  ASSERT_NE(nullptr, Find(root, "README.TXT"));
  EXPECT_TRUE(Find(root, "README.TXT")->attributes & attr::kReadOnly);
  ASSERT_NE(nullptr, Find(root, "HIDDEN.SYS"));
  EXPECT_EQ(attr::kHidden | attr::kSystem,
            Find(root, "HIDDEN.SYS")->attributes & (attr::kHidden | attr::kSystem));
  EXPECT_NE(nullptr, Find(root, "LOWER.TXT"));  // case bits ignored
  EXPECT_EQ(nullptr, Find(root, "GONE.TXT"));

  std::deque<std::pair<DirectoryId, std::string>> pending = {{drive->Root(), ""}};
  int walked = 0;
  while (!pending.empty()) {
    auto [id, path] = pending.front();
    pending.pop_front();
    ++walked;
    DriveStatus end;
    std::vector<DirEntry> entries = ReadAll(*drive, id, &end);
    EXPECT_EQ(dos_error::kNoMoreFiles, end.dos_error) << path;
    EXPECT_EQ(Describe(image.List(path)), Describe(entries)) << "directory \\" << path;
    for (const DirEntry& e : entries) {
      if (!(e.attributes & attr::kDirectory)) continue;
      EXPECT_TRUE(e.enterable) << e.name;
      if (e.name == ".") {
        EXPECT_EQ(id, e.child) << path;
      } else if (e.name == "..") {
        std::string parent =
            path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
        std::vector<DirEntry> siblings = ReadAll(*drive, e.child);
        EXPECT_EQ(Describe(image.List(parent)), Describe(siblings)) << "parent of \\" << path;
      } else {
        pending.push_back({e.child, path.empty() ? e.name : path + "/" + e.name});
      }
    }
  }
  EXPECT_EQ(5, walked);

  DiskSpace space;
  ASSERT_TRUE(drive->FreeSpace(space).ok());
  Layout l = LayoutOf(image);
  uint64_t free_clusters = image.FreeBytes() / l.cluster_bytes();
  if (l.clusters() <= 65535) {
    EXPECT_EQ(image.FreeBytes(),
              uint64_t{space.free_clusters} * space.sectors_per_cluster * space.bytes_per_sector);
    EXPECT_EQ(l.clusters(), space.total_clusters);
  } else {
    // Too many clusters for the 16-bit fields: larger clusters of at most 32 KiB that hold
    // the volume's true figures, each short by less than one of them.
    uint64_t cluster = uint64_t{space.sectors_per_cluster} * space.bytes_per_sector;
    EXPECT_LE(cluster, 32768u);
    uint64_t total = l.clusters() * l.cluster_bytes();
    uint64_t free = free_clusters * l.cluster_bytes();
    EXPECT_LE(space.total_clusters * cluster, total);
    EXPECT_GT(space.total_clusters * cluster + cluster, total);
    EXPECT_LE(space.free_clusters * cluster, free);
    EXPECT_GT(space.free_clusters * cluster + cluster, free);
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, FatImageListing,
                         testing::Values(Volume{FatKind::Floppy12, false, "Floppy12"},
                                         Volume{FatKind::Fat16, false, "Fat16"},
                                         Volume{FatKind::Fat32, false, "Fat32"},
                                         Volume{FatKind::Floppy12, true, "Floppy12Mbr"},
                                         Volume{FatKind::Fat16, true, "Fat16Mbr"},
                                         Volume{FatKind::Fat32, true, "Fat32Mbr"}),
                         [](const testing::TestParamInfo<Volume>& test) {
                           return std::string(test.param.name);
                         });

// A directory of many clusters (and many long-name slots) lists completely, and reading ten
// such directories one entry at a time in turn gives each its own listing.
TEST(FatImageDrive, LongDirectoriesReadInTurn) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::Floppy12);
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("F" + std::to_string(1000 + i) + ".DAT");
  for (int i = 0; i < 60; ++i) names.push_back("Long file name " + std::to_string(i) + ".text");
  image.Mkdir("MANY");
  image.CopyMany("MANY", names, 1);
  for (int d = 0; d < 10; ++d) {
    image.Mkdir("D" + std::to_string(d));
    std::vector<std::string> files;
    for (int i = 0; i < 20 + d; ++i)
      files.push_back("D" + std::to_string(d) + "F" + std::to_string(i));
    image.CopyMany("D" + std::to_string(d), files, 1);
  }
  std::unique_ptr<Drive> drive = Mount(image);
  ASSERT_NE(nullptr, drive);
  std::vector<DirEntry> root = ReadAll(*drive, drive->Root());
  ASSERT_NE(nullptr, Find(root, "MANY"));
  std::vector<DirEntry> many = ReadAll(*drive, Find(root, "MANY")->child);
  EXPECT_EQ(362u, many.size());
  EXPECT_EQ(Describe(image.List("MANY")), Describe(many));

  std::vector<DirectoryId> ids;
  std::vector<uint32_t> positions(10, 0);
  std::vector<std::vector<DirEntry>> listings(10);
  for (int d = 0; d < 10; ++d) ids.push_back(Find(root, "D" + std::to_string(d))->child);
  for (bool progress = true; progress;) {
    progress = false;
    for (int d = 0; d < 10; ++d) {
      DirEntry entry;
      if (drive->ReadEntry(ids[d], positions[d], entry).ok()) {
        listings[d].push_back(entry);
        progress = true;
      }
    }
  }
  for (int d = 0; d < 10; ++d) {
    EXPECT_EQ(Describe(image.List("D" + std::to_string(d))), Describe(listings[d])) << d;
  }
}

// A directory read whole on its first use still stops where a read fails, with the entries
// before the bad sector listed; the failure is not kept, so a retry reads the directory again.
TEST(FatImageDrive, AReadErrorStandsWhereTheBadSectorLies) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::Fat16);
  image.Mkdir("SUB");
  std::vector<std::string> files;
  for (int i = 0; i < 100; ++i) files.push_back("FILE" + std::to_string(i));
  image.CopyMany("SUB", files, 1);
  Layout l = LayoutOf(image);
  std::unique_ptr<Drive> drive = Mount(image);
  ASSERT_NE(nullptr, drive);
  DirectoryId sub = Find(ReadAll(*drive, drive->Root()), "SUB")->child;
  uint32_t second = Le(image.Read(l.fat(0) + sub * 2, 2), 0, 2);
  // The image ends one sector into the directory's second cluster.
  uint64_t cut = l.cluster(second) + l.bytes_per_sector;
  uint64_t size = std::filesystem::file_size(image.path());
  std::string tail = image.Read(cut, static_cast<size_t>(size - cut));
  image.Truncate(cut);
  DriveStatus end;
  std::vector<DirEntry> read = ReadAll(*drive, sub, &end);
  uint64_t slots = l.cluster_bytes() / 32 + l.bytes_per_sector / 32;
  EXPECT_EQ(slots, read.size());  // the dots and the files before the bad sector
  EXPECT_EQ(critical_error::kSectorNotFound, end.critical);
  image.Patch(cut, tail);
  EXPECT_EQ(102u, ReadAll(*drive, sub, &end).size());
  EXPECT_EQ(dos_error::kNoMoreFiles, end.dos_error);
}

// Every read that fails while the drive serves DOS is one of its read failures, once however
// often it is met, with the directory's path in its long names, the errno and the call; a
// failed count of the FAT stands for the root.
TEST(FatImageDrive, FailedReadsAreRecordedOnceWithTheirPath) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::Fat16);
  image.Mkdir("Long Directory");
  image.Mkdir("Long Directory/Inner Folder");
  image.Copy("Long Directory/Inner Folder/FILE.TXT", 10);
  Layout l = LayoutOf(image);
  std::unique_ptr<Drive> healthy = Mount(image);
  ASSERT_NE(nullptr, healthy);
  DirectoryId outer = Find(ReadAll(*healthy, healthy->Root()), "LONGDI~1")->child;
  DirectoryId inner = Find(ReadAll(*healthy, outer), "INNERF~1")->child;
  EXPECT_TRUE(healthy->ReadFailures().empty());

  // The inner directory's cluster and the FAT's first sector cannot be read.
  std::string error;
  auto disk = FaultyDisk::Over(image.path(), l.cluster(inner), l.cluster(inner) + 1, EIO);
  std::unique_ptr<Drive> drive = OpenFatImage(std::move(disk), {}, &error);
  ASSERT_NE(nullptr, drive) << error;
  DriveStatus end;
  ReadAll(*drive, drive->Root());
  ReadAll(*drive, outer);
  for (int again = 0; again < 2; ++again) {
    EXPECT_TRUE(ReadAll(*drive, inner, &end).empty());
    EXPECT_EQ(critical_error::kDataError, end.critical);
  }
  std::vector<ReadFailure> failures = drive->ReadFailures();
  ASSERT_EQ(1u, failures.size());
  EXPECT_EQ(inner, failures[0].directory);
  EXPECT_EQ("Long Directory/Inner Folder", failures[0].path);
  EXPECT_EQ(EIO, failures[0].error_number);
  EXPECT_EQ("pread", failures[0].call);

  auto no_fat = FaultyDisk::Over(image.path(), l.fat(0) + 100, l.fat(0) + 101, EIO);
  drive = OpenFatImage(std::move(no_fat), {}, &error);
  ASSERT_NE(nullptr, drive) << error;
  DiskSpace space;
  EXPECT_EQ(critical_error::kDataError, drive->FreeSpace(space).critical);
  failures = drive->ReadFailures();
  ASSERT_EQ(1u, failures.size());
  EXPECT_EQ(drive->Root(), failures[0].directory);
  EXPECT_EQ("", failures[0].path);
}

TEST(FatImageDrive, NameStoredWith05ShowsE5) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::Fat16);
  image.Copy("README.TXT", 1);
  Layout l = LayoutOf(image);
  image.Patch(FindSlot(image, l.root(), l.root_entries * 32, "README  TXT"), "\x05");
  std::unique_ptr<Drive> drive = Mount(image);
  ASSERT_NE(nullptr, drive);
  std::vector<DirEntry> root = ReadAll(*drive, drive->Root());
  ASSERT_EQ(1u, root.size());
  EXPECT_EQ(
      "\xE5"
      "EADME.TXT",
      root[0].name);
}

TEST(FatImageDrive, MediumIsWriteProtected) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::Floppy12);
  image.Mkdir("SUB");
  std::unique_ptr<Drive> drive = Mount(image, {.remote = true});
  ASSERT_NE(nullptr, drive);
  EXPECT_EQ(critical_error::kWriteProtect, drive->MakeDirectory(drive->Root(), "NEW").critical);
  EXPECT_EQ(critical_error::kWriteProtect, drive->RemoveDirectory(drive->Root(), "SUB").critical);
  EXPECT_TRUE(drive->remote());
  EXPECT_FALSE(Mount(image)->remote());
}

// Each mount check, failed by one hand-patched boot sector field of a FAT16 volume.
TEST(FatImageDrive, BootSectorChecksGiveTheirReason) {
  struct Case {
    uint64_t offset;
    int size;
    uint32_t value;
    const char* reason;
  };
  const Case cases[] = {
      {0x0B, 2, 300, "bytes per sector 300 is not a power of two from 512 to 4096"},
      {0x0B, 2, 256, "bytes per sector 256 is not a power of two from 512 to 4096"},
      {0x0B, 2, 8192, "bytes per sector 8192 is not a power of two from 512 to 4096"},
      {0x0D, 1, 0, "sectors per cluster 0 is not a power of two"},
      {0x0D, 1, 6, "sectors per cluster 6 is not a power of two"},
      {0x0E, 2, 0, "no reserved sectors"},
      {0x10, 1, 0, "0 FATs (one or two expected)"},
      {0x10, 1, 3, "3 FATs (one or two expected)"},
      {0x16, 2, 1, "FAT of 1 sectors is too small for "},
      {0x11, 2, 17, "root directory of 17 entries does not fill whole sectors"},
      {0x11, 2, 0, "no root directory entries on a FAT16 volume"},
      {0x13, 2, 0, "volume of 0 sectors has no data area"},
      {0x13, 2, 40968, "volume of 20975616 bytes does not fit in the file (20971520 bytes)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    FatImage image = FatImage::Make(dir.path().string(), FatKind::Fat16);
    if (c.size == 1) image.Patch(c.offset, std::string(1, static_cast<char>(c.value)));
    if (c.size == 2) image.PatchU16(c.offset, static_cast<uint16_t>(c.value));
    std::string error;
    EXPECT_EQ(nullptr, OpenFatImage(OpenDiskFile(image.path(), &error), {}, &error)) << c.reason;
    EXPECT_EQ(0u, error.find(c.reason)) << c.reason << " / " << error;
    EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  }
}

TEST(FatImageDrive, FilesWithoutAVolumeAreRefused) {
  TempDir dir;
  FatImage truncated = FatImage::Make(dir.path().string(), FatKind::Fat16);
  truncated.Truncate(1024 * 1024);
  FatImage no_fat_partition = FatImage::Make(dir.path().string(), FatKind::Floppy12, true);
  no_fat_partition.Patch(0x1BE + 4, "\x83");
  FatImage bad_partition = FatImage::Make(dir.path().string(), FatKind::Fat32, true);
  bad_partition.Patch(bad_partition.volume_offset() + 0x0D, std::string(1, '\0'));
  const std::pair<std::string, std::string> cases[] = {
      {(dir.path() / "missing.img").string(), "cannot open "},
      {dir.path().string(), "cannot read "},
      {dir.File("empty.img", "").string(), "no FAT volume found"},
      {dir.File("text.img", std::string(4096, 'x')).string(), "no FAT volume found"},
      {truncated.path(), "volume of 20971520 bytes does not fit in the file (1048576 bytes)"},
      {no_fat_partition.path(), "no FAT volume found"},
      {bad_partition.path(), "partition 1: sectors per cluster 0 is not a power of two"},
  };
  for (const auto& [path, reason] : cases) {
    std::string error;
    EXPECT_EQ(nullptr, OpenFatImage(OpenDiskFile(path, &error), {}, &error)) << path;
    EXPECT_EQ(0u, error.find(reason)) << path << ": " << error;
    EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  }
}

// The volume is the first FAT-type partition whose boot sector checks.
TEST(FatImageDrive, MountsTheFirstFatPartitionThatChecks) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::Fat16, true);
  image.Copy("FOUND.TXT", 1);
  std::string real = image.Read(0x1BE, 16);
  std::string linux_entry = real, empty_fat = real;
  linux_entry[4] = '\x83';  // not a FAT type, though it holds the volume
  empty_fat.replace(8, 4, std::string("\x01\0\0\0", 4));  // FAT type, but sector 1 is blank
  image.Patch(0x1BE, linux_entry + empty_fat + real);
  std::unique_ptr<Drive> drive = Mount(image);
  ASSERT_NE(nullptr, drive);
  EXPECT_EQ("FOUND.TXT 1\n", Describe(ReadAll(*drive, drive->Root())));
}

// A directory whose chain leads to a cluster it has passed, to a free, reserved or bad value,
// or past the last cluster lists its first cluster and ends.
TEST(FatImageDrive, DamagedChainsEndTheListing) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::Floppy12);
  image.Mkdir("SUB");
  std::vector<std::string> files;
  for (int i = 0; i < 30; ++i) files.push_back("FILE" + std::to_string(i));
  image.CopyMany("SUB", files, 1);
  std::vector<ListedEntry> whole = image.List("SUB");
  ASSERT_EQ(32u, whole.size());
  std::string first_cluster = Describe(std::vector<ListedEntry>(whole.begin(), whole.begin() + 16));
  Layout l = LayoutOf(image);
  uint32_t sub = 0;
  {
    std::unique_ptr<Drive> drive = Mount(image);
    ASSERT_NE(nullptr, drive);
    sub = Find(ReadAll(*drive, drive->Root()), "SUB")->child;
  }
  const uint32_t last = static_cast<uint32_t>(l.clusters() + 1);
  for (uint32_t next : {sub, 0u, 1u, 0xFF0u, 0xFF7u, last + 1}) {
    SetFatEntry(image, l, sub, next);
    std::unique_ptr<Drive> drive = Mount(image);
    ASSERT_NE(nullptr, drive);
    DriveStatus end;
    EXPECT_EQ(first_cluster, Describe(ReadAll(*drive, sub, &end))) << next;
    EXPECT_EQ(dos_error::kNoMoreFiles, end.dos_error) << next;
    DiskSpace space;
    EXPECT_TRUE(drive->FreeSpace(space).ok());
  }
}

// A directory whose chain holds more than 65,536 slots lists its first 65,536 entries.
TEST(FatImageDrive, DirectoryStopsAtItsEntryLimit) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::Fat16);
  image.Mkdir("SUB");
  Layout l = LayoutOf(image);
  uint32_t sub = 0;
  {
    std::unique_ptr<Drive> drive = Mount(image);
    ASSERT_NE(nullptr, drive);
    sub = Find(ReadAll(*drive, drive->Root()), "SUB")->child;
  }
  // SUB, then free clusters 1000 to 2099, every slot a file entry: 70,464 slots in all.
  const uint32_t first = 1000, count = 1100;
  std::string fat;
  for (uint32_t c = first; c < first + count; ++c) {
    uint32_t next = c + 1 < first + count ? c + 1 : 0xFFFF;
    fat += static_cast<char>(next & 0xFF);
    fat += static_cast<char>(next >> 8);
  }
  std::string slot = std::string("FILE    TXT\x20", 12) + std::string(20, '\0');
  std::string cluster;
  for (uint64_t i = 0; i < l.cluster_bytes() / 32; ++i) cluster += slot;
  SetFatEntry(image, l, sub, first);
  for (uint32_t n = 0; n < l.fats; ++n) image.Patch(l.fat(n) + first * 2, fat);
  image.Patch(l.cluster(sub), cluster);
  std::string data;
  for (uint32_t i = 0; i < count; ++i) data += cluster;
  image.Patch(l.cluster(first), data);

  std::unique_ptr<Drive> drive = Mount(image);
  ASSERT_NE(nullptr, drive);
  DriveStatus end;
  EXPECT_EQ(65536u, ReadAll(*drive, sub, &end).size());
  EXPECT_EQ(dos_error::kNoMoreFiles, end.dos_error);
}

// A directory entry whose cluster is not a data cluster reads as an empty directory; cluster 0
// outside "." and ".." is never taken for the root.
TEST(FatImageDrive, DirectoryEntryWithoutAClusterIsEmpty) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::Fat16);
  image.Mkdir("SUB");
  image.Copy("SUB/FILE.TXT", 1);
  Layout l = LayoutOf(image);
  uint64_t slot = FindSlot(image, l.root(), l.root_entries * 32, "SUB        ");
  for (uint16_t cluster : {0, 1, 0xFFF0}) {
    image.PatchU16(slot + 0x1A, cluster);
    std::unique_ptr<Drive> drive = Mount(image);
    ASSERT_NE(nullptr, drive);
    std::vector<DirEntry> root = ReadAll(*drive, drive->Root());
    const DirEntry* entry = Find(root, "SUB");
    ASSERT_NE(nullptr, entry);
    EXPECT_NE(drive->Root(), entry->child);
    DriveStatus end;
    EXPECT_TRUE(ReadAll(*drive, entry->child, &end).empty()) << cluster;
    EXPECT_EQ(dos_error::kNoMoreFiles, end.dos_error);
  }
}

// An image cut short after it was mounted gives "sector not found" for what is gone.
TEST(FatImageDrive, ImageShrunkAfterMountGivesSectorNotFound) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::Fat16);
  image.Copy("FILE.TXT", 1);
  std::unique_ptr<Drive> drive = Mount(image);
  ASSERT_NE(nullptr, drive);
  image.Truncate(LayoutOf(image).fat(0));
  uint32_t position = 0;
  DirEntry entry;
  EXPECT_EQ(critical_error::kSectorNotFound,
            drive->ReadEntry(drive->Root(), position, entry).critical);
  DiskSpace space;
  EXPECT_EQ(critical_error::kSectorNotFound, drive->FreeSpace(space).critical);
}

// A block device holding a FAT volume (here a read-only loop device over an image) mounts as
// the image does, opened read-only; its size comes from the device.
TEST(FatImageDrive, BlockDeviceMountsLikeItsImage) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::Fat16, true);
  image.Mkdir("SUB");
  image.Copy("SUB/FILE.TXT", 5000);
  image.Copy("README.TXT", 12);
  testing_support::FileFingerprint before = testing_support::FingerprintOf(image.path());
  testing_support::LoopDevice device(image.path());
  if (device.path().empty()) GTEST_SKIP() << device.why();

  std::string error;
  std::unique_ptr<Drive> drive = OpenFatImage(OpenDiskFile(device.path(), &error), {}, &error);
  ASSERT_NE(nullptr, drive) << error;
  std::vector<DirEntry> root = ReadAll(*drive, drive->Root());
  EXPECT_EQ(Describe(image.List("")), Describe(root));
  const DirEntry* sub = Find(root, "SUB");
  ASSERT_NE(nullptr, sub);
  EXPECT_EQ(Describe(image.List("SUB")), Describe(ReadAll(*drive, sub->child)));
  DiskSpace space;
  ASSERT_TRUE(drive->FreeSpace(space).ok());
  EXPECT_EQ(image.FreeBytes(),
            uint64_t{space.free_clusters} * space.sectors_per_cluster * space.bytes_per_sector);
  drive.reset();
  EXPECT_EQ(before, testing_support::FingerprintOf(image.path()));
}

// What a damaged image gives: a refusal whose reason starts with `reason`, or a volume on
// which directory `path` ("" for the root, "A/B" below it) lists `listing` and then ends.
struct Outcome {
  std::string reason;
  std::string path;
  std::string listing;
};

Outcome Refused(const std::string& reason) {
  return {reason, "", ""};
}
Outcome Lists(const std::string& path, const std::string& listing) {
  return {"", path, listing};
}

// The listing of `path` on a mounted drive, entered one directory at a time; "" when a part
// of the path is missing or the listing does not end with "no more files".
std::string ListingOf(Drive& drive, const std::string& path) {
  DirectoryId id = drive.Root();
  for (size_t start = 0; start < path.size();) {
    size_t slash = std::min(path.find('/', start), path.size());
    std::vector<DirEntry> entries = ReadAll(drive, id);
    const DirEntry* child = Find(entries, path.substr(start, slash - start));
    if (child == nullptr || !child->enterable) return "";
    id = child->child;
    start = slash + 1;
  }
  DriveStatus end;
  std::string listing = Describe(ReadAll(drive, id, &end));
  return end.dos_error == dos_error::kNoMoreFiles ? listing : "";
}

// An MBR entry: type, first sector, sector count.
std::string PartitionEntry(uint8_t type, uint32_t first, uint32_t count) {
  std::string entry(16, '\0');
  entry[4] = static_cast<char>(type);
  for (int i = 0; i < 4; ++i) {
    entry[8 + i] = static_cast<char>(first >> (8 * i));
    entry[12 + i] = static_cast<char>(count >> (8 * i));
  }
  return entry;
}

// Hostile images drawn from real ones: each gives its outcome, and not one byte of the image
// changes (nor its size or modification time).
TEST(FatImageDrive, DamagedImagesGiveTheirOutcomeAndStayUnchanged) {
  using Make = std::function<Outcome(FatImage&)>;
  struct Case {
    const char* what;
    FatKind kind;
    bool mbr;
    Make make;
  };
  constexpr uint8_t kExtended = 0x05, kExtendedLba = 0x0F;
  // Sector 1 as an extended boot record whose link entry leads back to itself.
  auto self_linked_ebr = [](FatImage& image) {
    image.Patch(512 + 0x1BE + 16, PartitionEntry(kExtended, 0, 1));
    image.Patch(512 + 0x1FE, "\x55\xAA");
  };
  const Case cases[] = {
      {"an extended partition linked to itself, before the FAT partition", FatKind::Fat16, true,
       [&](FatImage& image) {
         image.Copy("FOUND.TXT", 3);
         self_linked_ebr(image);
         std::string fat = image.Read(0x1BE, 16);
         image.Patch(0x1BE, PartitionEntry(kExtendedLba, 1, 1) + fat);
         return Lists("", "FOUND.TXT 3\n");
       }},
      {"only an extended partition, linked to itself", FatKind::Floppy12, true,
       [&](FatImage& image) {
         self_linked_ebr(image);
         image.Patch(0x1BE, PartitionEntry(kExtended, 1, 1));
         return Refused("no FAT volume found");
       }},
      {"a directory chain that leads to cluster 1", FatKind::Floppy12, false,
       [](FatImage& image) {
         image.Mkdir("SUB");
         image.Copy("SUB/A.TXT", 1);
         std::string listing = Describe(image.List("SUB"));
         Layout l = LayoutOf(image);
         std::unique_ptr<Drive> drive = Mount(image);
         SetFatEntry(image, l, Find(ReadAll(*drive, drive->Root()), "SUB")->child, 1);
         return Lists("SUB", listing);
       }},
      {"a FAT16 boot sector with a FAT size of 0", FatKind::Fat16, false,
       [](FatImage& image) {
         image.PatchU16(0x16, 0);  // then the FAT32 field is read: the boot code's bytes
         return Refused("volume of 40960 sectors has no data area");
       }},
      {"a FAT32 boot sector with a FAT size of 0", FatKind::Fat32, false,
       [](FatImage& image) {
         image.PatchU32(0x24, 0);
         return Refused("FAT of 0 sectors is too small for ");
       }},
      {"two directories on the same clusters, one inside itself", FatKind::Fat16, false,
       [](FatImage& image) {
         image.Mkdir("A");
         image.Mkdir("B");
         image.Mkdir("A/LOOP");
         image.Copy("A/IN_A.TXT", 5);
         std::string listing = Describe(image.List("A"));
         Layout l = LayoutOf(image);
         std::string a =
             image.Read(FindSlot(image, l.root(), l.root_entries * 32, "A          ") + 0x1A, 2);
         image.Patch(FindSlot(image, l.root(), l.root_entries * 32, "B          ") + 0x1A, a);
         uint32_t a_cluster = Le(a, 0, 2);
         image.Patch(FindSlot(image, l.cluster(a_cluster), 512, "LOOP       ") + 0x1A, a);
         return Lists("B/LOOP/LOOP", listing);
       }},
      {"a FAT32 boot sector that claims 2 TiB, in a sparse file", FatKind::Fat32, false,
       [](FatImage& image) {
         // 2^32 - 1 sectors of 512 bytes in 32 KiB clusters, with FATs large enough for them:
         // the root directory (cluster 2) then lies half a gigabyte into the file.
         Layout l = LayoutOf(image);
         const uint64_t sectors = 0xFFFFFFFF;
         const uint64_t fat_sectors = (((sectors - l.reserved) / 64 + 2) * 4 + 511) / 512;
         image.Patch(0x0D, "\x40");
         image.PatchU32(0x20, static_cast<uint32_t>(sectors));
         image.PatchU32(0x24, static_cast<uint32_t>(fat_sectors));
         image.PatchU32(0x2C, 2);
         uint64_t root = (l.reserved + l.fats * fat_sectors) * 512;
         image.Patch(root, std::string("HUGE    TXT\x20", 12) + std::string(16, '\0') +
                               std::string("\x07\0\0\0", 4) + std::string(32, '\0'));
         image.Truncate(uint64_t{2} << 40);
         return Lists("", "HUGE.TXT 7\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    FatImage image = FatImage::Make(dir.path().string(), c.kind, c.mbr);
    Outcome expected = c.make(image);
    testing_support::FileFingerprint before = testing_support::FingerprintOf(image.path());
    std::string error;
    std::unique_ptr<Drive> drive = OpenFatImage(OpenDiskFile(image.path(), &error), {}, &error);
    if (!expected.reason.empty()) {
      EXPECT_EQ(nullptr, drive);
      EXPECT_EQ(0u, error.find(expected.reason)) << error;
    } else {
      ASSERT_NE(nullptr, drive) << error;
      EXPECT_EQ(expected.listing, ListingOf(*drive, expected.path));
      drive.reset();
    }
    EXPECT_EQ(before, testing_support::FingerprintOf(image.path()));
  }
}

}  // namespace
}  // namespace pc
