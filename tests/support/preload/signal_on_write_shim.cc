// A library for LD_PRELOAD that sends the process SIGTERM the first time it writes into a
// regular file in the folder that SIGNAL_ON_WRITE_IN names (a file with no name there
// included), just before that write: so that a test sees what an ending signal during a
// file's write leaves behind.
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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
