// libFuzzer target: arbitrary bytes as a source file, told apart by their content and opened
// through whatever container they claim to be (a stream or archive expanded within small
// limits, a floppy archive, a virtual disk, a CD-ROM image), then the drive walked and its
// free space asked. A refusal is one printable line; nothing may crash or hang.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>

#include "app/source_mount.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("disk-source", MFD_CLOEXEC);
  if (fd < 0) return 0;
  for (size_t written = 0; written < size;) {
    ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  app::SourceOptions options;
  options.limits = {.memory_bytes = 1 << 20, .largest_image = 64 << 20};
  app::Source source;
  std::string error;
  if (app::OpenSource("/proc/self/fd/" + std::to_string(fd), options, &source, &error)) {
    pc::Drive& drive = *source.drive;
    std::set<pc::DirectoryId> seen = {drive.Root()};
    std::deque<pc::DirectoryId> pending = {drive.Root()};
    while (!pending.empty()) {
      pc::DirectoryId dir = pending.front();
      pending.pop_front();
      uint32_t position = 0;
      pc::DirEntry entry;
      while (drive.ReadEntry(dir, position, entry).ok()) {
        if (entry.enterable && seen.insert(entry.child).second) pending.push_back(entry.child);
      }
    }
    pc::DiskSpace space;
    drive.FreeSpace(space);
  } else if (error.empty() || error.find('\n') != std::string::npos) {
    __builtin_trap();  // a refusal always says why, on one line
  }
  close(fd);
  return 0;
}
