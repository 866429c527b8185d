// The write loop.
#include "app/write_all.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace app {
namespace {

// Writes at `offset` when there is one, else where the descriptor stands.
bool WriteLoop(int fd, const void* data, size_t size, std::optional<uint64_t> offset) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n =
        offset ? pwrite(fd, bytes, size, static_cast<off_t>(*offset)) : write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
    if (offset) *offset += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace

bool WriteAll(int fd, const void* data, size_t size) {
  return WriteLoop(fd, data, size, std::nullopt);
}

bool WriteAllAt(int fd, const void* data, size_t size, uint64_t offset) {
  return WriteLoop(fd, data, size, offset);
}

}  // namespace app
