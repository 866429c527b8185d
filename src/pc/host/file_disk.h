// A disk that is a host file: a raw image file or a block device (a USB stick, an SD card, a
// loop device), read with pread and never written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/drives/disk.h"
#include "pc/host/unique_fd.h"

namespace pc {

/// The bytes of an open host file, read at any offset; holes of a sparse regular file are
/// known as unallocated ranges.
class FileDisk : public Disk {
 public:
  /// Serves `fd`, a regular file or a block device, of `size` bytes.
  FileDisk(UniqueFd fd, uint64_t size, bool regular)
      : fd_(std::move(fd)), size_(size), regular_(regular) {}

  uint64_t size() const override { return size_; }
  bool Read(uint64_t offset, size_t size, uint8_t* out, DiskError* error) override;
  bool Unallocated(uint64_t offset, size_t size) override;

  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
  uint64_t size_;
  bool regular_;
};

/// Opens `path`, a regular file or a block device, read-only (a FIFO cannot stall the open).
/// Returns nullptr with a one-line reason naming the path for anything else or a failure.
std::unique_ptr<FileDisk> OpenDiskFile(const std::string& path, std::string* error);

/// The same over a descriptor already open for reading; `shown` names it in a reason.
std::unique_ptr<FileDisk> DiskOfFile(UniqueFd fd, const std::string& shown, std::string* error);

}  // namespace pc
