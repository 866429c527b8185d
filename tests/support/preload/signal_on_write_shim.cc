// A library for LD_PRELOAD that sends the process SIGTERM the first time it writes into a
// regular file in the folder that SIGNAL_ON_WRITE_IN names (a file with no name there
// included), just before that write: so that a test sees what an ending signal during a
// file's write leaves behind. With SIGNAL_ON_WRITE_NO_TMPFILE set, open() makes no file
// without a name (EOPNOTSUPP, as some file systems answer O_TMPFILE), so that the other path
// of the write is taken.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool sent = false;

// Whether `fd` is a regular file whose path starts with `folder` and a "/".
bool InFolder(int fd, const char* folder) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const size_t prefix = std::strlen(folder);
  return std::strncmp(path, folder, prefix) == 0 && path[prefix] == '/';
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write kNext = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  const char* folder = std::getenv("SIGNAL_ON_WRITE_IN");
  if (!sent && folder != nullptr && InFolder(fd, folder)) {
    sent = true;
    raise(SIGTERM);
  }
  return kNext(fd, buffer, size);
}

namespace {

using Open = int (*)(const char*, int, ...);

int OpenUnlessUnnamed(const char* symbol, const char* path, int flags, mode_t mode) {
  const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, symbol));
  if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("SIGNAL_ON_WRITE_NO_TMPFILE") != nullptr) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return next(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  return OpenUnlessUnnamed("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  return OpenUnlessUnnamed("open64", path, flags, mode);
}
