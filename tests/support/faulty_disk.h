// A disk for tests that fails the reads that touch a chosen range of bytes, as a medium with
// bad sectors does, over a real image file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/drives/disk.h"

namespace testing_support {

/// The disk of an image file whose bytes [`from`, `to`) cannot be read: every read touching
/// them fails with `error_number` (a medium error) as "pread" does.
class FaultyDisk : public pc::Disk {
 public:
  FaultyDisk(std::unique_ptr<pc::Disk> disk, uint64_t from, uint64_t to, int error_number)
      : disk_(std::move(disk)), from_(from), to_(to), error_number_(error_number) {}

  /// The image at `path` with those bytes unreadable.
  static std::unique_ptr<FaultyDisk> Over(const std::string& path, uint64_t from, uint64_t to,
                                          int error_number);

  uint64_t size() const override { return disk_->size(); }
  bool Read(uint64_t offset, size_t size, uint8_t* out, pc::DiskError* error) override;
  void Heal() { to_ = from_; }

 private:
  std::unique_ptr<pc::Disk> disk_;
  uint64_t from_, to_;
  int error_number_;
};

}  // namespace testing_support
