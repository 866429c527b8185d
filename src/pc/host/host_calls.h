// The host system calls of the host folder drive, behind one seam so that a test can make any
// of them fail as a sick disk or an exhausted system would.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace pc {

/// The system calls a host folder drive makes to read its folder, as the system makes them. Each
/// returns what the system call returns: a descriptor, 0 or a byte count, or -1 with errno set.
/// They are called from several threads at once.
class HostCalls {
 public:
  virtual ~HostCalls() = default;

  /// openat(2).
  virtual int OpenAt(int dir_fd, const char* name, int flags);
  /// openat2(2) of `path` below `dir_fd`, never through a link nor onto another mount
  /// (RESOLVE_BENEATH, RESOLVE_NO_SYMLINKS, RESOLVE_NO_XDEV); ENOSYS where the kernel has none.
  virtual int OpenBeneath(int dir_fd, const char* path, int flags);
  /// statx(2).
  virtual int StatAt(int dir_fd, const char* name, int flags, unsigned mask, struct statx* out);
  /// getdents64(2): the next directory records of an open directory.
  virtual ssize_t ReadEntries(int dir_fd, void* buffer, size_t size);
  /// Called just before a worker thread is started; a test makes it throw as a failing thread
  /// start does (std::system_error, or std::bad_alloc while the thread is built).
  virtual void BeforeThreadStart() {}
};

}  // namespace pc
