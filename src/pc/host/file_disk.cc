// Reading a raw image file or a block device.
#include "pc/host/file_disk.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/printable_text.h"

namespace pc {

bool FileDisk::Read(uint64_t offset, size_t size, uint8_t* out, DiskError* error) {
  if (offset > size_ || size > size_ - offset) {
    *error = {.missing = true, .error_number = 0, .call = "pread"};
    return false;
  }
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd_.get(), out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A file that became shorter than it was when opened: the bytes are gone.
      *error = {.missing = n == 0, .error_number = n < 0 ? errno : 0, .call = "pread"};
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool FileDisk::Unallocated(uint64_t offset, size_t size) {
  if (!regular_ || offset > size_ || size > size_ - offset) return false;
  // The file may have changed since it was opened: only what it is now counts.
  struct stat info;
  if (fstat(fd_.get(), &info) != 0 || offset + size > static_cast<uint64_t>(info.st_size)) {
    return false;
  }
  off_t data = lseek(fd_.get(), static_cast<off_t>(offset), SEEK_DATA);
  if (data < 0) return errno == ENXIO;  // no data after `offset`: a hole to the end
  return static_cast<uint64_t>(data) >= offset + size;
}

std::unique_ptr<FileDisk> DiskOfFile(UniqueFd fd, const std::string& shown, std::string* error) {
  struct stat info;
  if (fstat(fd.get(), &info) != 0) {
    *error = "cannot read " + shown + ": " + std::strerror(errno);
    return nullptr;
  }
  uint64_t size = 0;
  if (S_ISREG(info.st_mode)) {
    size = static_cast<uint64_t>(info.st_size);
  } else if (!S_ISBLK(info.st_mode)) {
    *error = "cannot read " + shown + ": neither a regular file nor a block device";
    return nullptr;
  } else if (ioctl(fd.get(), BLKGETSIZE64, &size) != 0) {
    *error = "cannot read " + shown + ": cannot get the device's size: " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FileDisk>(std::move(fd), size, S_ISREG(info.st_mode));
}

std::unique_ptr<FileDisk> OpenDiskFile(const std::string& path, std::string* error) {
  const std::string shown = PrintableText(path);
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.ok()) {
    *error = "cannot open " + shown + ": " + std::strerror(errno);
    return nullptr;
  }
  return DiskOfFile(std::move(fd), shown, error);
}

}  // namespace pc
