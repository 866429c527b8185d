// Writing a FAT32 volume by hand.
#include "support/sparse_fat.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace testing_support {
namespace {

// Builds a mostly empty FAT32 image by writing only the sectors that matter. The constructor sizes
// the file first, then writes the boot sector and the head of both FATs; SetEntry later patches
// single entries at fat_offset_. Each write goes through WriteAt, which opens the file anew and
// throws when it falls short.
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kReservedSectors = 32;

// Stores the low `size` bytes of `value`, lowest first: 0x0FFFFFF8 in 4 bytes becomes F8 FF FF 0F.
// The caller makes sure that `bytes` is long enough.
void Put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteAt(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
  // Without O_CREAT, the image must already exist.
  int fd = open(path.c_str(), O_WRONLY);
  bool ok = fd >= 0 && pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                           static_cast<ssize_t>(bytes.size());
  if (fd >= 0) close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace

SparseFat32::SparseFat32(const std::string& dir, uint32_t clusters, uint32_t sectors_per_cluster)
    : path_(dir + "/sparse32.img"),
      clusters_(clusters),
      fat_offset_(uint64_t{kReservedSectors} * kSectorBytes) {
  // Entries 0 and 1 stand for no cluster, hence the + 2; the division rounds up to whole sectors.
  // 65,525 clusters need 262,108 bytes, so 512 sectors.
  uint64_t fat_sectors = ((uint64_t{clusters} + 2) * 4 + kSectorBytes - 1) / kSectorBytes;
  uint64_t total_sectors =
      kReservedSectors + 2 * fat_sectors + uint64_t{clusters} * sectors_per_cluster;
  int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Growing the file leaves a hole that reads as zeros, and a zero FAT entry means a free cluster.
  bool sized = fd >= 0 && ftruncate(fd, static_cast<off_t>(total_sectors * kSectorBytes)) == 0;
  if (fd >= 0) close(fd);
  if (!sized) throw std::runtime_error("cannot make " + path_);

  std::vector<uint8_t> boot(kSectorBytes, 0);
  boot[0] = 0xEB, boot[1] = 0x58, boot[2] = 0x90;
  Put(boot, 0x0B, kSectorBytes, 2);
  boot[0x0D] = static_cast<uint8_t>(sectors_per_cluster);
  Put(boot, 0x0E, kReservedSectors, 2);
  boot[0x10] = 2;     // FATs
  boot[0x15] = 0xF8;  // a fixed disk
  Put(boot, 0x20, total_sectors, 4);
  Put(boot, 0x24, fat_sectors, 4);
  Put(boot, 0x2C, 2, 4);  // the root directory is cluster 2
  boot[0x1FE] = 0x55, boot[0x1FF] = 0xAA;
  WriteAt(path_, 0, boot);
  for (uint64_t fat : {fat_offset_, fat_offset_ + fat_sectors * kSectorBytes}) {
    std::vector<uint8_t> head(12, 0);
    Put(head, 0, 0x0FFFFFF8, 4);
    Put(head, 4, 0x0FFFFFFF, 4);
    Put(head, 8, 0x0FFFFFFF, 4);  // the root's one cluster
    WriteAt(path_, fat, head);
  }
}

void SparseFat32::SetEntry(uint32_t cluster, uint32_t value) {
  std::vector<uint8_t> entry(4, 0);
  Put(entry, 0, value, 4);
  // Only the first FAT changes; the second keeps its old entry.
  WriteAt(path_, fat_offset_ + uint64_t{cluster} * 4, entry);
}

}  // namespace testing_support
