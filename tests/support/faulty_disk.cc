// A disk with unreadable bytes.
#include "support/faulty_disk.h"

#include <gtest/gtest.h>

#include "pc/host/file_disk.h"

namespace testing_support {

// Opens an image file and wraps its disk so that a read overlapping a half-open byte range fails
// with a chosen errno, while other reads pass through. A file that cannot be opened records a test
// failure and gives null.
std::unique_ptr<FaultyDisk> FaultyDisk::Over(const std::string& path, uint64_t from, uint64_t to,
                                             int error_number) {
  std::string error;
  std::unique_ptr<pc::Disk> disk = pc::OpenDiskFile(path, &error);
  if (disk == nullptr) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  return std::make_unique<FaultyDisk>(std::move(disk), from, to, error_number);
}

bool FaultyDisk::Read(uint64_t offset, size_t size, uint8_t* out, pc::DiskError* error) {
  // With from_ 512 and to_ 1024, 512 bytes read at offset 0 end just before the range and pass;
  // 513 bytes fail.
  if (offset < to_ && offset + size > from_) {
    *error = {.missing = false, .error_number = error_number_, .call = "pread"};
    return false;
  }
  return disk_->Read(offset, size, out, error);
}

}  // namespace testing_support
