// Writing a whole buffer to a file descriptor: the one write loop of the host program, safe to
// call from a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace app {

/// Writes all `size` bytes at `data` to `fd`, going on after a short write and after a signal
/// interrupts one. Returns false with errno set when a write fails (EIO for a write that takes
/// nothing), so a full disk, a file size limit (EFBIG) or a closed pipe (EPIPE) is an error the
/// caller reports. Calls write alone: async-signal-safe.
bool WriteAll(int fd, const void* data, size_t size);

/// The same for a run of bytes.
inline bool WriteAll(int fd, std::string_view bytes) {
  return WriteAll(fd, bytes.data(), bytes.size());
}

/// The same at `offset` in a file (pwrite), the descriptor's own position left as it is.
bool WriteAllAt(int fd, const void* data, size_t size, uint64_t offset);

}  // namespace app
