// Converting FAT images with the real tools.
#include "support/disk_formats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace testing_support {
namespace {

// The fields of a dynamic VHD that a differencing one sets, from the published format: the
// footer (the file's last sector, copied in its first) and the dynamic header that follows the
// first copy, all big-endian.
constexpr size_t kSector = 512;
constexpr size_t kFooterDataOffset = 16, kFooterTimestamp = 24, kFooterDiskType = 60,
                 kFooterChecksum = 64, kFooterUniqueId = 68;
constexpr size_t kHeaderTableOffset = 16, kHeaderEntries = 28, kHeaderBlockSize = 32,
                 kHeaderChecksum = 36, kHeaderParentId = 40, kHeaderParentTime = 56,
                 kHeaderParentName = 64, kHeaderBytes = 1024;
constexpr uint32_t kDifferencing = 4, kUnallocated = 0xFFFFFFFF;

uint64_t Big(const std::string& bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

void PutBig(std::string& bytes, size_t at, int size, uint64_t value) {
  for (int i = size - 1; i >= 0; --i, value >>= 8) bytes[at + i] = static_cast<char>(value);
}

// The ones' complement of the byte sum, the checksum field counted as zeros.
void Checksum(std::string& bytes, size_t start, size_t size, size_t field) {
  PutBig(bytes, start + field, 4, 0);
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += static_cast<uint8_t>(bytes[start + i]);
  PutBig(bytes, start + field, 4, ~sum);
}

/// A dynamic VHD's blocks as the disk they make: each sector's bytes, zeros where unallocated.
struct DynamicVhd {
  std::string bytes;
  size_t header = 0, table = 0, block_size = 0, bitmap_size = 0, blocks = 0;

  explicit DynamicVhd(const std::string& path) : bytes(ReadFile(path)) {
    header = Big(bytes, kFooterDataOffset, 8);
    table = Big(bytes, header + kHeaderTableOffset, 8);
    blocks = Big(bytes, header + kHeaderEntries, 4);
    block_size = Big(bytes, header + kHeaderBlockSize, 4);
    bitmap_size = (block_size / kSector / 8 + kSector - 1) / kSector * kSector;
  }
  // Where block `b` starts in the file (its bitmap), or 0 where it is unallocated.
  size_t Block(size_t b) const {
    uint64_t sector = Big(bytes, table + 4 * b, 4);
    return sector == kUnallocated ? 0 : sector * kSector;
  }
  std::string Sector(size_t b, size_t s) const {
    size_t at = Block(b);
    return at == 0 ? std::string(kSector, '\0')
                   : bytes.substr(at + bitmap_size + s * kSector, kSector);
  }
};

// Makes the dynamic VHD at `path` a differencing disk over the dynamic VHD `parent`, named
// `parent_name` in its header, of the same size: each sector that the parent holds alike is
// left to it (its bitmap bit clear, its bytes zeroed here, so a read that ignores the parent
// shows), the rest kept in the child.
bool MakeDifferencing(const std::string& path, const std::string& parent_path,
                      const std::u16string& parent_name) {
  DynamicVhd child(path);
  const DynamicVhd parent(parent_path);
  if (child.block_size != parent.block_size || child.blocks != parent.blocks) return false;
  std::string& bytes = child.bytes;
  const size_t sectors = child.block_size / kSector;
  for (size_t b = 0; b < child.blocks; ++b) {
    const size_t at = child.Block(b);
    for (size_t s = 0; s < sectors; ++s) {
      const std::string own = child.Sector(b, s), inherited = parent.Sector(b, s);
      if (at == 0) {
        if (own != inherited) return false;  // nowhere to keep it
        continue;
      }
      const bool kept = own != inherited;
      char& bits = bytes[at + s / 8];
      const char bit = static_cast<char>(0x80 >> (s % 8));
      bits = static_cast<char>(kept ? bits | bit : bits & ~bit);
      if (!kept) std::memset(&bytes[at + child.bitmap_size + s * kSector], 0, kSector);
    }
  }
  const std::string& base = parent.bytes;
  const size_t footer = bytes.size() - kSector, header = child.header;
  PutBig(bytes, header + kHeaderParentTime, 4, Big(base, kFooterTimestamp, 4));
  std::memcpy(&bytes[header + kHeaderParentId], &base[kFooterUniqueId], 16);
  for (size_t i = 0; i < parent_name.size(); ++i) {
    PutBig(bytes, header + kHeaderParentName + 2 * i, 2, parent_name[i]);
  }
  Checksum(bytes, header, kHeaderBytes, kHeaderChecksum);
  for (size_t start : {size_t{0}, footer}) {
    PutBig(bytes, start + kFooterDiskType, 4, kDifferencing);
    Checksum(bytes, start, kSector, kFooterChecksum);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

void PutLittle(std::string& bytes, size_t at, int size, uint64_t value) {
  for (int i = 0; i < size; ++i, value >>= 8) bytes[at + i] = static_cast<char>(value);
}

// Writes the floppy image `raw` as an ApriDisk image `out` (dsktrans crashes writing one): the
// published format's 128-byte header, then each sector as a record of its own, stored as it is.
bool WriteApriDisk(const std::string& raw, const std::string& out) {
  const std::string bytes = ReadFile(raw);
  const auto little = [&](size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
  };
  const size_t per_track = little(24), heads = little(26);  // from the boot sector
  std::string image = "ACT Apricot disk image\x1a\x04";
  image.resize(128, '\0');
  for (size_t s = 0; per_track > 0 && heads > 0 && (s + 1) * kSector <= bytes.size(); ++s) {
    std::string record(16, '\0');
    PutLittle(record, 0, 4, 0xE31D0001);  // a sector
    PutLittle(record, 4, 2, 0x9E90);      // not compressed
    PutLittle(record, 6, 2, record.size());
    PutLittle(record, 8, 4, kSector);
    record[12] = static_cast<char>(s / per_track % heads);
    record[13] = static_cast<char>(s % per_track + 1);
    PutLittle(record, 14, 2, s / per_track / heads);
    image += record + bytes.substr(s * kSector, kSector);
  }
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(image.data(), static_cast<std::streamsize>(image.size()));
  return file.good();
}

}  // namespace

const std::vector<ImageFormat>& ImageFormats() {
  static const std::vector<ImageFormat> kFormats = {
      {"vhd-fixed", "vhd"},
      {"vhd-dynamic", "vhd"},
      {"vhd-child", "vhd"},
      {"vhdx", "vhdx"},
      {"vmdk", "vmdk"},
      {"vmdk-stream", "vmdk"},
      {"qcow2", "qcow2"},
      {"qcow2-child", "qcow2"},
      {"imd", "imd", true},
      {"td0", "td0", true},
      {"copyqm", "copyqm", true},
      {"apridisk", "apridisk", true},
      {"dsk", "dsk", true},
      {"edsk", "edsk", true},
      {"gz", "gzip+image"},
      {"xz", "xz+image"},
      {"bz2", "bzip2+image"},
      {"zst", "zstd+image"},
      {"zip", "zip+image"},
      {"7z", "7z+image"},
      {"tar.gz", "gzip+tar+image"},
      {"imd.zip", "zip+imd", true},
      {"vmdk.zip", "zip+vmdk"},
  };
  return kFormats;
}

std::string MakeImage(const std::string& raw, const std::string& older, const ImageFormat& format,
                      const std::string& dir) {
  std::string out = dir + "/disk." + format.name;
  const std::string in = ShellQuote(raw), to = ShellQuote(out);
  const std::string& f = format.name;
  std::string command;
  if (f == "vhd-fixed") command = "qemu-img convert -O vpc -o subformat=fixed " + in + " " + to;
  if (f == "vhd-dynamic") command = "qemu-img convert -O vpc " + in + " " + to;
  if (f == "vhdx") command = "qemu-img convert -O vhdx " + in + " " + to;
  // Made under another name: the name inside a VMDK is not where it is read from.
  const std::string made = ShellQuote(dir + "/made.vmdk");
  if (f == "vmdk")
    command = "qemu-img convert -O vmdk " + in + " " + made + " && mv " + made + " " + to;
  if (f == "vmdk-stream") {
    command = "qemu-img convert -O vmdk -o subformat=streamOptimized " + in + " " + made +
              " && mv " + made + " " + to;
  }
  if (f == "vmdk.zip") {
    command = "qemu-img convert -O vmdk " + in + " " + made + " && zip -q -j -m " + to + " " + made;
  }
  if (f == "qcow2") command = "qemu-img convert -O qcow2 " + in + " " + to;
  if (f == "qcow2-child") {
    const std::string base = ShellQuote(dir + "/base.qcow2");
    command = "qemu-img convert -O qcow2 " + ShellQuote(older) + " " + base + " && cd " +
              ShellQuote(dir) + " && qemu-img convert -O qcow2 -B base.qcow2 -F qcow2 " + in + " " +
              to;
  }
  if (f == "vhd-child") {
    command = "qemu-img convert -O vpc " + ShellQuote(older) + " " + ShellQuote(dir + "/base.vhd") +
              " && qemu-img convert -O vpc " + in + " " + to;
  }
  if (f == "apridisk") {
    if (WriteApriDisk(raw, out)) return out;
    ADD_FAILURE() << "cannot write " << out;
    return "";
  }
  const char* floppy_types[][2] = {
      {"imd", "imd"}, {"td0", "tele"}, {"copyqm", "qm"}, {"dsk", "dsk"}, {"edsk", "edsk"}};
  for (const auto& [name, type] : floppy_types) {
    if (f == name)
      command = "dsktrans -itype raw -otype " + std::string(type) + " " + in + " " + to;
  }
  if (f == "gz") command = "gzip -c " + in + " > " + to;
  if (f == "xz") command = "xz -T1 -c " + in + " > " + to;
  if (f == "bz2") command = "bzip2 -c " + in + " > " + to;
  if (f == "zst") command = "zstd -q -c " + in + " > " + to;
  if (f == "zip") command = "zip -q -j " + to + " " + in;
  if (f == "7z") command = "7z a -bd -bso0 " + to + " " + in;
  if (f == "tar.gz") {
    const std::filesystem::path path(raw);
    command = "tar -czf " + to + " -C " + ShellQuote(path.parent_path().string()) + " " +
              ShellQuote(path.filename().string());
  }
  if (f == "imd.zip") {
    const std::string imd = ShellQuote(dir + "/inner.imd");
    command =
        "dsktrans -itype raw -otype imd " + in + " " + imd + " && zip -q -j " + to + " " + imd;
  }
  std::string output;
  if (command.empty() || RunCommand(command + " 2>&1", &output) != 0) {
    ADD_FAILURE() << "cannot make " << f << ": " << command << "\n" << output;
    return "";
  }
  // No tool writes a differencing VHD: qemu-img's dynamic one is made into one.
  if (f == "vhd-child" && !MakeDifferencing(out, dir + "/base.vhd", u"base.vhd")) {
    ADD_FAILURE() << "cannot make " << out << " a differencing disk over base.vhd";
    return "";
  }
  return out;
}

}  // namespace testing_support
