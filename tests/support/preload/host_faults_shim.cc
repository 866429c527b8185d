// A library for LD_PRELOAD that makes host calls fail as a sick disk or an exhausted system
// would: HOST_FAULT_CALL names the call ("statx", "getdents64", "pread", or "openat", which
// counts openat2 too), HOST_FAULT_AT the first of its calls to fail (counting from 1 over the whole
// process), HOST_FAULT_ERRNO the errno it fails with, and HOST_FAULT_TIMES how many calls fail
// from there on (1 when unset; "forever" for every later one).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> calls_seen{0};

// Whether this call of `name` is one to fail.
bool Fails(const char* name) {
  const char* call = std::getenv("HOST_FAULT_CALL");
  if (call == nullptr || std::strcmp(call, name) != 0) return false;
  long number = calls_seen.fetch_add(1) + 1;
  const char* at = std::getenv("HOST_FAULT_AT");
  long first = at != nullptr ? std::atol(at) : 1;
  const char* times = std::getenv("HOST_FAULT_TIMES");
  if (times != nullptr && std::strcmp(times, "forever") == 0) return number >= first;
  long count = times != nullptr ? std::atol(times) : 1;
  return number >= first && number < first + count;
}

int FailWith() {
  const char* error = std::getenv("HOST_FAULT_ERRNO");
  errno = error != nullptr ? std::atoi(error) : EIO;
  return -1;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int statx(int dir_fd, const char* path, int flags, unsigned mask, struct statx* out) {
  static const auto kNext = Next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
  if (Fails("statx")) return FailWith();
  return kNext(dir_fd, path, flags, mask, out);
}

extern "C" ssize_t getdents64(int fd, void* buffer, size_t size) {
  static const auto kNext = Next<ssize_t (*)(int, void*, size_t)>("getdents64");
  if (Fails("getdents64")) return FailWith();
  return kNext(fd, buffer, size);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  static const auto kNext = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (Fails("pread")) return FailWith();
  return kNext(fd, buffer, size, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  static const auto kNext = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  if (Fails("pread")) return FailWith();
  return kNext(fd, buffer, size, offset);
}

extern "C" int openat(int dir_fd, const char* path, int flags, ...) {
  static const auto kNext = Next<int (*)(int, const char*, int, ...)>("openat");
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;
  va_end(args);
  if (Fails("openat")) return FailWith();
  return kNext(dir_fd, path, flags, mode);
}

// openat2 has no C library function of its own: it is made through syscall().
extern "C" long syscall(long number, ...) {
  static const auto kNext = Next<long (*)(long, ...)>("syscall");
  va_list args;
  va_start(args, number);
  long a[6];
  for (long& argument : a) argument = va_arg(args, long);
  va_end(args);
  if (number == SYS_openat2 && Fails("openat")) return FailWith();
  return kNext(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
