// Telling formats by content: each header, whatever the file's name; a CD-ROM volume behind a
// partition table but not over a FAT volume that starts the disk; what a file that is no disk
// looks like.
#include "app/source/disk_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/host/file_disk.h"
#include "support/fat_image.h"
#include "support/temp_dir.h"

namespace app {
namespace {

/// Bytes as a disk.
class Bytes : public pc::Disk {
 public:
  explicit Bytes(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, size_t size, uint8_t* out, pc::DiskError* error) override {
    if (offset + size > bytes_.size()) {
      error->missing = true;
      return false;
    }
    if (size > 0) std::memcpy(out, bytes_.data() + offset, size);
    return true;
  }

 private:
  std::string bytes_;
};

std::string At(size_t offset, const std::string& magic, size_t size = 70000) {
  std::string bytes(size, '\x01');
  bytes.replace(offset, magic.size(), magic);
  return bytes;
}

TEST(DiskFormat, HeadersTellTheFormat) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    DiskFormat format;
    std::string what;
  } cases[] = {
      {At(0, "IMD 1.18"), DiskFormat::kImageDisk, ""},
      {At(0, "TD\0"s), DiskFormat::kTeleDisk, ""},
      {At(0, "td\0"s), DiskFormat::kTeleDisk, ""},
      {At(0, "CQ\x14"), DiskFormat::kCopyQm, ""},
      {At(0, "EXTENDED CPC DSK File"), DiskFormat::kCpcEdsk, ""},
      {At(0, "MV - CPCEMU"), DiskFormat::kCpcDsk, ""},
      {At(0, "conectix"), DiskFormat::kVhd, ""},
      {At(69488, "conectix"), DiskFormat::kVhd, ""},  // a fixed disk's footer
      {At(0, "vhdxfile"), DiskFormat::kVhdx, ""},
      {At(0, "KDMV"), DiskFormat::kVmdk, ""},
      {At(0, "QFI\xfb"), DiskFormat::kQcow, ""},
      {At(0, "\x1f\x8b"), DiskFormat::kGzip, ""},
      {At(0, "BZh9"), DiskFormat::kBzip2, ""},
      {At(0, "BZhx"), DiskFormat::kRaw, ""},
      {At(0, "PK\x03\x04"), DiskFormat::kZip, ""},
      {At(257, "ustar"), DiskFormat::kTar, ""},
      {At(0x8000,
          "\x01"
          "CD001"),
       DiskFormat::kIso, ""},
      {At(0x8000,
          "\x00"
          "CD001"s),
       DiskFormat::kRaw, ""},  // a boot record, no primary volume
      {At(0, "%PDF-1.4"), DiskFormat::kRaw, "a PDF document"},
      {std::string(1000, 'a'), DiskFormat::kRaw, "text"},
      {"", DiskFormat::kRaw, "an empty file"},
  };
  for (const Case& c : cases) {
    Bytes disk(c.bytes);
    Detected detected = DetectFormat(disk);
    EXPECT_EQ(c.format, detected.format) << c.bytes.substr(0, 12);
    EXPECT_EQ(c.what, detected.what) << c.bytes.substr(0, 12);
  }
}

// An ISO descriptor at 32 KiB of a FAT volume (a file's data there) leaves it a FAT volume.
TEST(DiskFormat, AFatVolumeThatStartsTheDiskIsNoCdRom) {
  testing_support::TempDir dir;
  auto image =
      testing_support::FatImage::Make(dir.path().string(), testing_support::FatKind::kFloppy12);
  image.Patch(0x8000, std::string("\x01"
                                  "CD001",
                                  6));
  std::string error;
  std::unique_ptr<pc::FileDisk> disk = pc::OpenDiskFile(image.path(), &error);
  ASSERT_NE(nullptr, disk) << error;
  EXPECT_EQ(DiskFormat::kRaw, DetectFormat(*disk).format);
  image.Patch(0, std::string(3, '\0'));  // no boot sector any more: the CD-ROM volume wins
  EXPECT_EQ(DiskFormat::kIso, DetectFormat(*disk).format);
}

}  // namespace
}  // namespace app
