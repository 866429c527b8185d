// Function 36h's figures for a volume of any size: its own clusters where they fit the 16-bit
// fields, larger clusters where those make it fit, else the free space in proportion.
#include <algorithm>

#include "pc/drives/drive.h"

namespace pc {
namespace {

constexpr uint64_t kSectorSize = 512;
constexpr uint64_t kLargestCluster = 32768;
constexpr uint64_t kMostClusters = 65535;

}  // namespace

DiskSpace ScaleDiskSpace(uint64_t block_size, uint64_t total_blocks, uint64_t free_blocks) {
  free_blocks = std::min(free_blocks, total_blocks);
  using Wide = unsigned __int128;
  Wide total_bytes = Wide{block_size} * total_blocks;
  Wide free_bytes = Wide{block_size} * free_blocks;
  // The smallest cluster that holds a block, grown until the clusters fit 16 bits.
  uint64_t cluster = kSectorSize;
  while (cluster < block_size && cluster < kLargestCluster) cluster *= 2;
  while (total_bytes / cluster > kMostClusters && cluster < kLargestCluster) cluster *= 2;
  DiskSpace space;
  space.bytes_per_sector = kSectorSize;
  space.sectors_per_cluster = static_cast<uint16_t>(cluster / kSectorSize);
  if (total_bytes / cluster > kMostClusters) {
    // Too large for function 36h: keep the proportion of free space, rounded to nearest.
    space.total_clusters = kMostClusters;
    space.free_clusters = static_cast<uint16_t>(
        (Wide{free_blocks} * kMostClusters + total_blocks / 2) / total_blocks);
  } else {
    space.total_clusters = static_cast<uint16_t>(total_bytes / cluster);
    space.free_clusters = static_cast<uint16_t>(free_bytes / cluster);
  }
  return space;
}

}  // namespace pc
