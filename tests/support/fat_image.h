// Real FAT images for tests: made with mkfs.fat, filled with mmd, mcopy and mattrib, and read
// back with mdir and minfo as an independent reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

/// The kinds of volume a test can ask for.
enum class FatKind {
  kFloppy12,  // a 1.44 MB FAT12 floppy: 512-byte clusters, 224 root entries
  kFat16,     // a 20 MB FAT16 volume: 2 KiB clusters, 512 root entries
  kFat32,     // a 40 MB FAT32 volume: 512-byte clusters (more than 65,535 of them)
};

/// One line of `mdir -a`: the short name as "NAME.EXT" (upper case), directory or file, size.
struct ListedEntry {
  std::string name;
  bool directory = false;
  uint64_t size = 0;
};

/// A FAT image file built and filled through mtools. Failures of the tools are reported as
/// test failures (with the command and its output); the methods never throw.
///
/// DOS paths may use "\" or "/" and need no leading separator: "SUB\\FILE.TXT".
class FatImage {
 public:
  /// Where the volume starts in an image made with an MBR: sector 2048 (1 MiB).
  static constexpr uint64_t kMbrVolumeOffset = 1024 * 1024;

  /// Makes an empty volume as `dir`/fat12.img, fat16.img or fat32.img ("-mbr" before the
  /// extension when `with_mbr`). With an MBR the volume is the first primary partition, of
  /// type 01h, 06h or 0Ch, and the image's first sector is the partition table.
  static FatImage Make(const std::string& dir, FatKind kind, bool with_mbr = false);

  /// Makes a directory (its parents must exist).
  void Mkdir(const std::string& dos_path);
  /// Copies a file of `size` bytes of 'x' to `dos_path`. A name that is not a valid upper-case
  /// 8.3 name gets long-name entries (or, for a lower-case 8.3 name, case bits) as mtools does.
  void Copy(const std::string& dos_path, size_t size);
  /// Copies a file with the given content.
  void CopyText(const std::string& dos_path, const std::string& content);
  /// Copies many files of `size` bytes into directory `dos_dir` with one mcopy call, in the
  /// order given (that is their directory order).
  void CopyMany(const std::string& dos_dir, const std::vector<std::string>& names, size_t size);
  /// Changes attributes: `flags` like "+h", "+s +r", "-a".
  void Attrib(const std::string& dos_path, const std::string& flags);
  /// Deletes a file (its entries stay behind as deleted slots).
  void Delete(const std::string& dos_path);
  /// Sets the volume label.
  void Label(const std::string& label);

  /// The raw output of `mdir -a` for a directory.
  std::string Mdir(const std::string& dos_path) const;
  /// The entries of `mdir -a` for a directory, in directory order ("." and ".." included in a
  /// subdirectory; the volume label is not listed).
  std::vector<ListedEntry> List(const std::string& dos_path) const;
  /// The free bytes that mdir reports.
  uint64_t FreeBytes() const;

  /// Raw access for damaging a volume on purpose. Offsets count from the image's start;
  /// volume_offset() is where the volume's boot sector is.
  void Patch(uint64_t offset, const std::string& bytes);
  void PatchU16(uint64_t offset, uint16_t value);
  void PatchU32(uint64_t offset, uint32_t value);
  std::string Read(uint64_t offset, size_t size) const;
  void Truncate(uint64_t size);

  const std::string& path() const { return path_; }
  uint64_t volume_offset() const { return volume_offset_; }
  FatKind kind() const { return kind_; }

 private:
  FatImage(std::string path, std::string dir, FatKind kind, uint64_t volume_offset)
      : path_(std::move(path)), dir_(std::move(dir)), kind_(kind), volume_offset_(volume_offset) {}

  // The "-i image" argument (with "@@offset" for a partition) and "::/path" for a DOS path.
  std::string ImageArgument() const;
  static std::string Target(const std::string& dos_path);
  // Writes a host file to copy from and returns its path.
  std::string StageFile(const std::string& content) const;
  // Runs an mtools command line ("mcopy -i IMAGE ..."); reports a failure with its output.
  bool Run(const std::string& command, std::string* output = nullptr) const;

  std::string path_;
  std::string dir_;
  FatKind kind_;
  uint64_t volume_offset_;
};

}  // namespace testing_support
