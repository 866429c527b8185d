// The read-only disk seam under a FAT volume: what a raw image file, a block device, a
// container's virtual disk or a browser's picked file each give, bytes at an offset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

/// Why a read of a disk failed.
struct DiskError {
  bool missing = false;   // the bytes are not on the disk (past its end, a sector not recorded);
                          // else the medium failed (an I/O or data error)
  int error_number = 0;   // the host call's errno; 0 where there is none
  const char* call = "";  // what failed: "pread", "libvhdi read", ...
};

/// A read-only disk of `size()` bytes. Calls come from one thread at a time.
class Disk {
 public:
  virtual ~Disk() = default;

  /// The disk's size in bytes.
  virtual uint64_t size() const = 0;

  /// Reads exactly `size` bytes at `offset` into `out`. Returns false with `error` filled when
  /// any of them cannot be read; what `out` then holds is unspecified.
  virtual bool Read(uint64_t offset, size_t size, uint8_t* out, DiskError* error) = 0;

  /// Whether the `size` bytes at `offset` are known to read as zeros without being read: an
  /// unallocated range of a sparse disk (a hole of a sparse file). False where the disk cannot
  /// tell, which is always correct.
  virtual bool Unallocated(uint64_t /*offset*/, size_t /*size*/) { return false; }
};

}  // namespace pc
