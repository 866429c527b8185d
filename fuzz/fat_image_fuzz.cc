// libFuzzer target: mounts arbitrary bytes as a FAT image and walks every directory it can
// reach, then asks for the free space. Damaged or hostile images must neither crash nor hang.
// An input of odd length is the start of a larger image: the file is padded with zeros (a
// sparse tail) to 64 MiB, so that large volumes, FAT32 among them, are in reach of small
// inputs; an input of even length is the whole file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>

#include "pc/drives/fat_image_drive.h"
#include "pc/host/file_disk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("fat-image", MFD_CLOEXEC);
  if (fd < 0) return 0;
  size_t written = 0;
  while (written < size) {
    ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  constexpr off_t kPaddedSize = off_t{64} << 20;
  if (size % 2 == 1 && static_cast<off_t>(size) < kPaddedSize && ftruncate(fd, kPaddedSize) != 0) {
    close(fd);
    return 0;
  }
  std::string error;
  std::unique_ptr<pc::Drive> drive =
      pc::OpenFatImage(pc::OpenDiskFile("/proc/self/fd/" + std::to_string(fd), &error),
                       pc::FatImageOptions{}, &error);
  if (drive != nullptr) {
    // Each directory once; a walk of a hostile tree is bounded by the volume, not the input.
    std::set<pc::DirectoryId> seen = {drive->Root()};
    std::deque<pc::DirectoryId> pending = {drive->Root()};
    while (!pending.empty()) {
      pc::DirectoryId dir = pending.front();
      pending.pop_front();
      uint32_t position = 0;
      pc::DirEntry entry;
      while (drive->ReadEntry(dir, position, entry).ok()) {
        if (entry.enterable && seen.insert(entry.child).second) pending.push_back(entry.child);
      }
    }
    pc::DiskSpace space;
    drive->FreeSpace(space);
  } else if (error.empty() || error.find('\n') != std::string::npos) {
    __builtin_trap();  // a refusal always says why, on one line
  }
  close(fd);
  return 0;
}
