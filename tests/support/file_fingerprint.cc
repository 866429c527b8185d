// File fingerprints: the data extents found with SEEK_DATA and SEEK_HOLE, hashed with FNV-1a.
#include "support/file_fingerprint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace testing_support {

// Reduces a file to its size, modification time and an FNV-1a hash over its data extents, each
// preceded by its offset so that moved data changes the result. The descriptor is opened and
// closed here, and a file that cannot be opened leaves the defaults.
FileFingerprint FingerprintOf(const std::string& path) {
  FileFingerprint print;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    if (fd >= 0) close(fd);
    return print;
  }
  print.size = static_cast<uint64_t>(info.st_size);
  print.modified_ns = info.st_mtim.tv_sec * int64_t{1000000000} + info.st_mtim.tv_nsec;
  uint64_t hash = 14695981039346656037ull;
  std::vector<unsigned char> buffer(1 << 16);
  // SEEK_DATA fails once no data follows, which ends the loop; an entirely sparse file never
  // enters it.
  for (off_t at = lseek(fd, 0, SEEK_DATA); at >= 0; at = lseek(fd, at, SEEK_DATA)) {
    off_t hole = lseek(fd, at, SEEK_HOLE);
    if (hole < 0) break;
    // Where the data lies is part of the content.
    for (int shift = 0; shift < 64; shift += 8)
      hash = (hash ^ ((at >> shift) & 0xFF)) * 1099511628211ull;
    while (at < hole) {
      ssize_t n = pread(fd, buffer.data(), std::min<off_t>(hole - at, buffer.size()), at);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) hash = (hash ^ buffer[i]) * 1099511628211ull;
      at += n;
    }
    // After a failed pread, SEEK_DATA would return this same offset again and the loop would not
    // end.
    if (at < hole) break;
  }
  close(fd);
  print.hash = hash;
  return print;
}

}  // namespace testing_support
