// The real system calls behind the host folder drive's seam.
#include "pc/host/host_calls.h"

#include <dirent.h>
#include <fcntl.h>

namespace pc {

int HostCalls::OpenAt(int dir_fd, const char* name, int flags) {
  return openat(dir_fd, name, flags);
}

int HostCalls::StatAt(int dir_fd, const char* name, int flags, unsigned mask, struct statx* out) {
  return statx(dir_fd, name, flags, mask, out);
}

ssize_t HostCalls::ReadEntries(int dir_fd, void* buffer, size_t size) {
  return getdents64(dir_fd, buffer, size);
}

}  // namespace pc
