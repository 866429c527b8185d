// The picked image file as a disk: its bytes read in the worker, a slice at a time, through
// the browser's FileReaderSync (worker.js keeps the blocks it has read).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/drives/disk.h"

namespace web {

/// The image that the page handed the worker, `size` bytes long; it is never read whole.
class PickedFileDisk : public pc::Disk {
 public:
  explicit PickedFileDisk(uint64_t size) : size_(size) {}

  uint64_t size() const override { return size_; }

  /// A read past the end is missing bytes; one the browser fails (the file changed or went
  /// away since it was picked) is a failure of the medium.
  bool Read(uint64_t offset, size_t size, uint8_t* out, pc::DiskError* error) override;

 private:
  uint64_t size_;
};

}  // namespace web
