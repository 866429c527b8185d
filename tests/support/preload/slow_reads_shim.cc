// A library for LD_PRELOAD that makes every directory read (getdents64) take at least
// SLOW_READS_MS milliseconds, so that a test can see what a display shows while a slow disk is
// read, however fast the machine.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

extern "C" ssize_t getdents64(int fd, void* buffer, size_t size) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const Read kNext = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "getdents64"));
  if (const char* delay = std::getenv("SLOW_READS_MS"); delay != nullptr) {
    usleep(static_cast<useconds_t>(std::atoi(delay)) * 1000);
  }
  return kNext(fd, buffer, size);
}
