// The real system calls behind the host folder drive's seam.
#include "pc/host/host_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace pc {

int HostCalls::OpenAt(int dir_fd, const char* name, int flags) {
  return openat(dir_fd, name, flags);
}

int HostCalls::OpenBeneath(int dir_fd, const char* path, int flags) {
  // Zeroed because openat2 fails with EINVAL when mode is set without a creating flag.
  struct open_how how {};
  how.flags = static_cast<uint64_t>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
  // Called by number, the size telling the kernel which form of the structure it gets; syscall
  // itself turns a failure into -1 and errno.
  return static_cast<int>(syscall(SYS_openat2, dir_fd, path, &how, sizeof how));
}

int HostCalls::StatAt(int dir_fd, const char* name, int flags, unsigned mask, struct statx* out) {
  return statx(dir_fd, name, flags, mask, out);
}

// 0 means the end of the directory; each call moves the descriptor's position on.
ssize_t HostCalls::ReadEntries(int dir_fd, void* buffer, size_t size) {
  return getdents64(dir_fd, buffer, size);
}

}  // namespace pc
