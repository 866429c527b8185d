// Storing an expanded image in a memfd or an unlinked temporary file.
#include "app/source/image_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "app/write_all.h"
#include "pc/printable_text.h"

namespace app {
namespace {

// Turns a byte stream into a sparse file that can be read as a disk. Append gathers bytes into
// fixed blocks and passes each full one to Store, which writes it at its own offset or, where it
// is all zeros, leaves a hole. The first block with data creates the memfd, and the block that
// would exceed the memory budget makes MoveToFile copy what is there to a temporary file. Finish
// must come last: it stores the partial block, sets the length and gives the descriptor away.
bool AllZero(const uint8_t* data, size_t size) {
  return size == 0 || (data[0] == 0 && std::memcmp(data, data + 1, size - 1) == 0);
}

bool WriteAt(int fd, const uint8_t* data, size_t size, uint64_t offset, int* error) {
  if (WriteAllAt(fd, data, size, offset)) return true;
  *error = errno;
  return false;
}

// A file in `dir` that has no name from the start (O_TMPFILE), or else one unlinked at once.
pc::UniqueFd TemporaryFile(const std::string& dir, int* error) {
  pc::UniqueFd fd(open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  // These three errors mean that the kernel or file system lacks O_TMPFILE, so a named file is
  // tried; others, such as EACCES, are returned as they are.
  if (fd.ok() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
    *error = errno;
    return fd;
  }
  std::string name = dir + "/dirsurvey-image-XXXXXX";
  fd = pc::UniqueFd(mkostemp(name.data(), O_CLOEXEC));
  *error = errno;
  if (fd.ok()) unlink(name.c_str());
  return fd;
}

}  // namespace

std::string SizeText(uint64_t bytes) {
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  size_t unit = 0;
  // The test for 1024 also keeps 0 at "0 bytes", since 0 divides evenly at each step. 1536 stays
  // "1536 bytes", as it is no whole number of KiB.
  while (unit + 1 < std::size(kUnits) && bytes >= 1024 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  return std::to_string(bytes) + " " + kUnits[unit];
}

std::string TemporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

bool ImageStore::Append(const uint8_t* data, size_t size, std::string* error) {
  if (size > limits_.largest_image - size_) {
    *error = "the image expands past " + SizeText(limits_.largest_image) +
             ", the largest disk that is read";
    return false;
  }
  while (size > 0) {
    size_t n = std::min(size, kBlockBytes - block_fill_);
    std::memcpy(block_.data() + block_fill_, data, n);
    block_fill_ += n;
    size_ += n;
    data += n;
    size -= n;
    if (block_fill_ == kBlockBytes) {
      // size_ already counts this block, so its start is one block back: 0 for the first, 65536
      // for the second.
      if (!Store(block_.data(), kBlockBytes, size_ - kBlockBytes, error)) return false;
      block_fill_ = 0;
    }
  }
  return true;
}

bool ImageStore::Store(const uint8_t* data, size_t size, uint64_t offset, std::string* error) {
  if (AllZero(data, size)) return true;  // a hole
  if (!fd_.ok()) {
    fd_ = pc::UniqueFd(memfd_create("dirsurvey-image", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd_.ok()) {
      *error = std::string("cannot hold the expanded image in memory: ") + std::strerror(errno);
      return false;
    }
  }
  // Only blocks with data count. The default 64 MiB holds 1024 of them, and the next one moves the
  // image.
  if (!on_file_ && stored_ + size > limits_.memory_bytes && !MoveToFile(error)) return false;
  int failure = 0;
  if (!WriteAt(fd_.get(), data, size, offset, &failure)) {
    *error = "cannot hold the expanded image " +
             std::string(on_file_ ? "in " + pc::PrintableText(TemporaryDirectory()) : "in memory") +
             ": " + std::strerror(failure);
    return false;
  }
  stored_ += size;
  return true;
}

// Past the memory budget: the data so far goes to a temporary file, holes kept.
bool ImageStore::MoveToFile(std::string* error) {
  const std::string dir = TemporaryDirectory();
  int failure = 0;
  pc::UniqueFd file = TemporaryFile(dir, &failure);
  if (!file.ok()) {
    *error = "cannot make a temporary file in " + pc::PrintableText(dir) + " for the expanded " +
             "image: " + std::strerror(failure);
    return false;
  }
  std::vector<uint8_t> chunk(kBlockBytes);
  for (uint64_t at = 0; at < size_; at += kBlockBytes) {
    off_t data = lseek(fd_.get(), static_cast<off_t>(at), SEEK_DATA);
    if (data < 0) break;  // no data from here on
    // Rounded down to the block grid that Store writes on: data found at 70000 is read from 65536.
    at = static_cast<uint64_t>(data) / kBlockBytes * kBlockBytes;
    ssize_t n = pread(fd_.get(), chunk.data(), kBlockBytes, static_cast<off_t>(at));
    if (n <= 0) break;
    if (!AllZero(chunk.data(), static_cast<size_t>(n)) &&
        !WriteAt(file.get(), chunk.data(), static_cast<size_t>(n), at, &failure)) {
      *error = "cannot hold the expanded image in " + pc::PrintableText(dir) + ": " +
               std::strerror(failure);
      return false;
    }
  }
  fd_ = std::move(file);
  on_file_ = true;
  return true;
}

std::unique_ptr<pc::FileDisk> ImageStore::Finish(std::string* error) {
  // The tail of 100000 bytes is 34464 bytes at offset 65536; an empty tail counts as all zeros and
  // writes nothing.
  if (!Store(block_.data(), block_fill_, size_ - block_fill_, error)) return nullptr;
  block_fill_ = 0;
  if (!fd_.ok()) {
    fd_ = pc::UniqueFd(memfd_create("dirsurvey-image", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  }
  // Trailing holes were never written, so the length is set here, before the seals forbid growth.
  if (!fd_.ok() || ftruncate(fd_.get(), static_cast<off_t>(size_)) != 0) {
    *error = std::string("cannot hold the expanded image: ") + std::strerror(errno);
    return nullptr;
  }
  if (!on_file_) fcntl(fd_.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK);
  return pc::DiskOfFile(std::move(fd_), "the expanded image", error);
}

}  // namespace app
