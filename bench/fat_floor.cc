// The floor of a FAT image survey, for whole_run_bench: the least work that reads what a survey
// of the image must read. Reads the boot sector, the first FAT whole (the free-space count needs
// it) and every directory's clusters, walking the tree from the root; counts the files and
// their bytes. One thread, no checks beyond what keeps it inside the image. Prints the counts.
//
//   fat_floor IMAGE
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

uint32_t U16(const uint8_t* p) {
  return p[0] | uint32_t{p[1]} << 8;
}
uint32_t U32(const uint8_t* p) {
  return U16(p) | U16(p + 2) << 16;
}

/// The volume's layout and the first FAT.
struct Volume {
  int fd = -1;
  uint32_t sector = 0, cluster = 0, clusters = 0, root_cluster = 0;
  int bits = 0;
  uint64_t root_offset = 0, root_bytes = 0, data_offset = 0;
  std::vector<uint8_t> fat;

  uint32_t Next(uint32_t c) const {
    if (bits == 12) {
      uint32_t word = U16(&fat[c + c / 2]);
      return c & 1 ? word >> 4 : word & 0xFFF;
    }
    return bits == 16 ? U16(&fat[2 * c]) : U32(&fat[4 * c]) & 0x0FFFFFFF;
  }
  bool IsCluster(uint32_t c) const { return c >= 2 && c <= clusters + 1; }
};

bool ReadAt(int fd, uint64_t offset, size_t size, uint8_t* out) {
  for (size_t done = 0; done < size;) {
    ssize_t n = pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool Open(const char* path, Volume* v) {
  v->fd = open(path, O_RDONLY | O_CLOEXEC);
  uint8_t boot[512];
  if (v->fd < 0 || !ReadAt(v->fd, 0, sizeof boot, boot)) return false;
  v->sector = U16(boot + 0x0B);
  uint32_t per_cluster = boot[0x0D], reserved = U16(boot + 0x0E), fats = boot[0x10];
  uint32_t root_entries = U16(boot + 0x11), total = U16(boot + 0x13);
  if (total == 0) total = U32(boot + 0x20);
  uint32_t fat_sectors = U16(boot + 0x16);
  if (fat_sectors == 0) fat_sectors = U32(boot + 0x24);
  if (v->sector == 0 || per_cluster == 0) return false;
  v->cluster = v->sector * per_cluster;
  uint64_t root_sectors = (uint64_t{root_entries} * 32 + v->sector - 1) / v->sector;
  uint64_t meta = reserved + uint64_t{fats} * fat_sectors + root_sectors;
  if (total <= meta) return false;
  v->clusters = static_cast<uint32_t>((total - meta) / per_cluster);
  v->bits = v->clusters < 4085 ? 12 : v->clusters < 65525 ? 16 : 32;
  v->root_cluster = v->bits == 32 ? U32(boot + 0x2C) : 0;
  v->root_offset = (reserved + uint64_t{fats} * fat_sectors) * v->sector;
  v->root_bytes = root_sectors * v->sector;
  v->data_offset = v->root_offset + v->root_bytes;
  if ((uint64_t{v->clusters} + 2) * v->bits / 8 > uint64_t{fat_sectors} * v->sector) return false;
  // Four bytes more, so that a FAT12 entry's two bytes are always there.
  v->fat.assign(uint64_t{fat_sectors} * v->sector + 4, 0);
  return ReadAt(v->fd, uint64_t{reserved} * v->sector, v->fat.size() - 4, v->fat.data());
}

/// What the walk found.
struct Counts {
  long long directories = 0, files = 0, bytes = 0;
};

// Reads one directory (its clusters, or the fixed root when `first` is 0) into `slots`.
void ReadDirectory(const Volume& v, uint32_t first, std::vector<uint8_t>& slots) {
  slots.clear();
  if (first == 0) {
    slots.resize(v.root_bytes);
    if (!ReadAt(v.fd, v.root_offset, slots.size(), slots.data())) slots.clear();
    return;
  }
  // Clusters that follow each other are read as one; a chain ends at 65,536 slots.
  for (uint32_t c = first; v.IsCluster(c) && slots.size() < 65536 * 32;) {
    uint32_t run = 1;
    while (v.Next(c + run - 1) == c + run && v.IsCluster(c + run)) ++run;
    size_t at = slots.size();
    slots.resize(at + uint64_t{run} * v.cluster);
    if (!ReadAt(v.fd, v.data_offset + uint64_t{c - 2} * v.cluster, uint64_t{run} * v.cluster,
                slots.data() + at)) {
      slots.resize(at);
      return;
    }
    c = v.Next(c + run - 1);
  }
}

void Walk(const Volume& v, Counts* counts) {
  std::vector<uint32_t> pending = {v.root_cluster};
  std::vector<uint8_t> slots;
  while (!pending.empty() && counts->directories < 1 << 20) {
    uint32_t dir = pending.back();
    pending.pop_back();
    ++counts->directories;
    ReadDirectory(v, dir, slots);
    for (size_t at = 0; at + 32 <= slots.size() && slots[at] != 0; at += 32) {
      const uint8_t* e = &slots[at];
      uint8_t attributes = e[11];
      if (e[0] == 0xE5 || (attributes & 0x0F) == 0x0F || (attributes & 0x08)) continue;
      if (attributes & 0x10) {
        uint32_t cluster = U16(e + 0x1A) | (v.bits == 32 ? U16(e + 0x14) << 16 : 0);
        if (e[0] != '.' && v.IsCluster(cluster)) pending.push_back(cluster);
      } else {
        ++counts->files;
        counts->bytes += U32(e + 0x1C);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fat_floor IMAGE\n");
    return 2;
  }
  Volume volume;
  if (!Open(argv[1], &volume)) {
    std::fprintf(stderr, "fat_floor: %s holds no FAT volume it can read\n", argv[1]);
    return 1;
  }
  Counts counts;
  Walk(volume, &counts);
  std::printf("%lld directories, %lld files, %lld bytes\n", counts.directories, counts.files,
              counts.bytes);
  return 0;
}
