// An image expanded from a stream, which cannot seek: held in memory up to a budget, past it
// in an unlinked temporary file; runs of zero bytes are left as holes, so that an image takes
// only the room of its data, and the holes are the disk's unallocated ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/host/file_disk.h"
#include "pc/host/unique_fd.h"

namespace app {

/// How much an expanded image may take.
struct StoreLimits {
  uint64_t memory_bytes = uint64_t{64} << 20;  // data held in memory (a memfd)
  uint64_t largest_image = uint64_t{2} << 40;  // 2 TiB: 2^32 sectors, the most an MBR addresses
};

/// Collects an image's bytes in order and hands them over as a disk.
class ImageStore {
 public:
  explicit ImageStore(const StoreLimits& limits = {}) : limits_(limits), block_(kBlockBytes) {}

  /// Adds `size` bytes at the end. False with a one-line reason when they do not fit.
  bool Append(const uint8_t* data, size_t size, std::string* error);

  /// The image as a disk, its file sealed against writes where it is held in memory. Returns
  /// nullptr with a one-line reason.
  std::unique_ptr<pc::FileDisk> Finish(std::string* error);

  uint64_t size() const { return size_; }
  bool in_memory() const { return !on_file_; }

 private:
  static constexpr size_t kBlockBytes = 64 * 1024;
  bool Store(const uint8_t* data, size_t size, uint64_t offset, std::string* error);
  bool MoveToFile(std::string* error);

  StoreLimits limits_;
  pc::UniqueFd fd_;
  bool on_file_ = false;
  uint64_t size_ = 0;    // bytes appended
  uint64_t stored_ = 0;  // bytes written: the blocks that are not all zeros
  std::vector<uint8_t> block_;
  size_t block_fill_ = 0;
};

/// A size in the largest unit that divides it: "64 MiB", "2 TiB", "1000 bytes".
std::string SizeText(uint64_t bytes);

/// The directory for temporary files: $TMPDIR where it is set, else /tmp.
std::string TemporaryDirectory();

}  // namespace app
