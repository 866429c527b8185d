// A very large FAT32 volume for tests and benchmarks, written by hand into a sparse file: the
// boot sector, the first entries of both FATs and an empty root directory. Every other
// cluster is free, and the file takes almost no disk space.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

/// One hand-made FAT32 image of 512-byte sectors.
class SparseFat32 {
 public:
  /// Makes `dir`/sparse32.img with `clusters` clusters of `sectors_per_cluster` sectors
  /// (65,525 clusters or more; at most about 268 million).
  SparseFat32(const std::string& dir, uint32_t clusters, uint32_t sectors_per_cluster);

  /// Sets the first FAT's entry of `cluster` (0 to clusters + 1, or beyond, into the slack of
  /// the FAT's last sector).
  void SetEntry(uint32_t cluster, uint32_t value);

  const std::string& path() const { return path_; }
  uint32_t clusters() const { return clusters_; }
  uint64_t fat_offset() const { return fat_offset_; }

 private:
  std::string path_;
  uint32_t clusters_;
  uint64_t fat_offset_;
};

}  // namespace testing_support
