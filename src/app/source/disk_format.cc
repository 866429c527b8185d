// Telling formats apart by their headers.
#include "app/source/disk_format.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "pc/drives/fat_volume.h"

namespace app {
namespace {

// Enough for the first volume descriptors of an ISO 9660 volume (sector 16 on).
constexpr size_t kLookBytes = 64 * 1024;
constexpr size_t kIsoDescriptors = 0x8000;
constexpr size_t kIsoSector = 2048;

/// A header: `magic` at `offset`.
struct Signature {
  DiskFormat format;
  size_t offset;
  std::string_view magic;
};

using namespace std::string_view_literals;

constexpr Signature kSignatures[] = {
    {DiskFormat::kImageDisk, 0, "IMD "sv},
    {DiskFormat::kTeleDisk, 0, "TD\0"sv},
    {DiskFormat::kTeleDisk, 0, "td\0"sv},  // "advanced compression"
    {DiskFormat::kCopyQm, 0, "CQ\x14"sv},
    {DiskFormat::kApriDisk, 0, "ACT Apricot disk image\x1a\x04"sv},
    {DiskFormat::kCpcEdsk, 0, "EXTENDED CPC DSK File"sv},
    {DiskFormat::kCpcDsk, 0, "MV - CPC"sv},
    {DiskFormat::kVhd, 0, "conectix"sv},  // a dynamic disk's copy of its footer
    {DiskFormat::kVhdx, 0, "vhdxfile"sv},
    {DiskFormat::kVmdk, 0, "KDMV"sv},
    {DiskFormat::kVmdk, 0, "# Disk DescriptorFile"sv},
    {DiskFormat::kQcow, 0, "QFI\xfb"sv},
    {DiskFormat::kGzip, 0, "\x1f\x8b"sv},
    {DiskFormat::kXz, 0,
     "\xfd"
     "7zXZ\0"sv},
    {DiskFormat::kZstd, 0, "\x28\xb5\x2f\xfd"sv},
    {DiskFormat::kLzip, 0, "LZIP"sv},
    {DiskFormat::kCompress, 0, "\x1f\x9d"sv},
    {DiskFormat::kZip, 0, "PK\x03\x04"sv},
    {DiskFormat::kZip, 0, "PK\x05\x06"sv},  // an empty archive
    {DiskFormat::kSevenZip, 0, "7z\xbc\xaf\x27\x1c"sv},
    {DiskFormat::kRar, 0, "Rar!\x1a\x07"sv},
    {DiskFormat::kTar, 257, "ustar"sv},
};

/// What a file that is no disk at all looks like.
struct Lookalike {
  std::string_view magic;
  const char* what;
};

constexpr Lookalike kLookalikes[] = {
    {"\x7f"
     "ELF"sv,
     "an ELF executable"},
    {"MZ"sv, "a DOS or Windows executable"},
    {"%PDF"sv, "a PDF document"},
    {"\x89PNG"sv, "a PNG picture"},
    {"\xff\xd8\xff"sv, "a JPEG picture"},
    {"GIF8"sv, "a GIF picture"},
    {"MSCF"sv, "a cabinet archive"},
};

bool Has(const std::vector<uint8_t>& bytes, size_t offset, std::string_view magic) {
  return bytes.size() >= offset + magic.size() &&
         std::memcmp(bytes.data() + offset, magic.data(), magic.size()) == 0;
}

// bzip2: "BZh" and a block size digit.
bool IsBzip2(const std::vector<uint8_t>& bytes) {
  return Has(bytes, 0, "BZh") && bytes.size() > 3 && bytes[3] >= '1' && bytes[3] <= '9';
}

// A primary volume descriptor among the descriptors from sector 16 on, before their end.
bool IsIso(const std::vector<uint8_t>& bytes) {
  for (size_t at = kIsoDescriptors; at + kIsoSector <= bytes.size(); at += kIsoSector) {
    if (!Has(bytes, at + 1, "CD001")) return false;
    if (bytes[at] == 1) return true;     // primary
    if (bytes[at] == 255) return false;  // terminator
  }
  return false;
}

// A FAT boot sector that passes the mount checks in the first sector.
bool StartsWithFatVolume(const std::vector<uint8_t>& bytes, uint64_t disk_size) {
  pc::FatGeometry geometry;
  std::string reason;
  return bytes.size() >= 512 && (bytes[0] == 0xEB || bytes[0] == 0xE9) &&
         pc::ReadFatGeometry(bytes.data(), 0, disk_size, &geometry, &reason);
}

// Text: no NUL and hardly any control bytes in what was read.
bool LooksLikeText(const std::vector<uint8_t>& bytes) {
  size_t controls = 0;
  for (uint8_t byte : bytes) {
    if (byte == 0) return false;
    controls += byte < 0x20 && byte != '\n' && byte != '\r' && byte != '\t';
  }
  return controls * 100 <= bytes.size();
}

// The first `size` bytes of the disk, or as many as it has; empty when they cannot be read.
std::vector<uint8_t> Start(pc::Disk& disk, size_t size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(size, disk.size())));
  pc::DiskError error;
  if (!bytes.empty() && !disk.Read(0, bytes.size(), bytes.data(), &error)) bytes.clear();
  return bytes;
}

}  // namespace

FormatFamily FamilyOf(DiskFormat format) {
  switch (format) {
    case DiskFormat::kRaw: return FormatFamily::kRaw;
    case DiskFormat::kIso: return FormatFamily::kIso;
    case DiskFormat::kImageDisk:
    case DiskFormat::kTeleDisk:
    case DiskFormat::kCopyQm:
    case DiskFormat::kApriDisk:
    case DiskFormat::kCpcDsk:
    case DiskFormat::kCpcEdsk: return FormatFamily::kFloppy;
    case DiskFormat::kVhd:
    case DiskFormat::kVhdx:
    case DiskFormat::kVmdk:
    case DiskFormat::kQcow: return FormatFamily::kVirtual;
    case DiskFormat::kGzip:
    case DiskFormat::kXz:
    case DiskFormat::kBzip2:
    case DiskFormat::kZstd:
    case DiskFormat::kLzip:
    case DiskFormat::kCompress: return FormatFamily::kStream;
    case DiskFormat::kZip:
    case DiskFormat::kSevenZip:
    case DiskFormat::kRar:
    case DiskFormat::kTar: return FormatFamily::kArchive;
  }
  return FormatFamily::kRaw;
}

const char* FormatName(DiskFormat format) {
  switch (format) {
    case DiskFormat::kRaw: return "image";
    case DiskFormat::kIso: return "iso";
    case DiskFormat::kImageDisk: return "imd";
    case DiskFormat::kTeleDisk: return "td0";
    case DiskFormat::kCopyQm: return "copyqm";
    case DiskFormat::kApriDisk: return "apridisk";
    case DiskFormat::kCpcDsk: return "dsk";
    case DiskFormat::kCpcEdsk: return "edsk";
    case DiskFormat::kVhd: return "vhd";
    case DiskFormat::kVhdx: return "vhdx";
    case DiskFormat::kVmdk: return "vmdk";
    case DiskFormat::kQcow: return "qcow2";
    case DiskFormat::kGzip: return "gzip";
    case DiskFormat::kXz: return "xz";
    case DiskFormat::kBzip2: return "bzip2";
    case DiskFormat::kZstd: return "zstd";
    case DiskFormat::kLzip: return "lzip";
    case DiskFormat::kCompress: return "compress";
    case DiskFormat::kZip: return "zip";
    case DiskFormat::kSevenZip: return "7z";
    case DiskFormat::kRar: return "rar";
    case DiskFormat::kTar: return "tar";
  }
  return "";
}

Detected DetectFormat(pc::Disk& disk) {
  const std::vector<uint8_t> bytes = Start(disk, kLookBytes);
  for (const Signature& signature : kSignatures) {
    if (Has(bytes, signature.offset, signature.magic)) return {signature.format, ""};
  }
  if (IsBzip2(bytes)) return {DiskFormat::kBzip2, ""};
  // A fixed VHD is the disk itself followed by its footer.
  constexpr size_t kFooter = 512;
  if (disk.size() >= 2 * kFooter) {
    std::vector<uint8_t> footer(kFooter);
    pc::DiskError error;
    if (disk.Read(disk.size() - kFooter, kFooter, footer.data(), &error) &&
        Has(footer, 0, "conectix")) {
      return {DiskFormat::kVhd, ""};
    }
  }
  // A CD-ROM volume wins over a partition table, but not over a FAT volume that starts the
  // disk: its first 32 KiB are no ISO 9660 system area.
  if (IsIso(bytes) && !StartsWithFatVolume(bytes, disk.size())) return {DiskFormat::kIso, ""};
  if (bytes.empty()) return {DiskFormat::kRaw, disk.size() == 0 ? "an empty file" : ""};
  for (const Lookalike& lookalike : kLookalikes) {
    std::vector<uint8_t> head(bytes.begin(), bytes.begin() + std::min(bytes.size(), size_t{8}));
    if (Has(head, 0, lookalike.magic)) return {DiskFormat::kRaw, lookalike.what};
  }
  if (LooksLikeText(bytes)) return {DiskFormat::kRaw, "text"};
  return {};
}

}  // namespace app
