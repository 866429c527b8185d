// The seam between the DOS kernel and its drives: a host folder, a FAT image and the empty
// floppy are each one implementation of `Drive`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/drives/name_template.h"

namespace pc {

/// DOS error numbers that drives and the kernel return.
namespace dos_error {
inline constexpr uint8_t kNone = 0;
inline constexpr uint8_t kInvalidFunction = 1;
inline constexpr uint8_t kFileNotFound = 2;
inline constexpr uint8_t kPathNotFound = 3;
inline constexpr uint8_t kAccessDenied = 5;
inline constexpr uint8_t kInvalidDrive = 15;
inline constexpr uint8_t kCurrentDirectory = 16;
inline constexpr uint8_t kNoMoreFiles = 18;
inline constexpr uint8_t kFailOnInt24 = 83;
}  // namespace dos_error

/// Critical-error codes that a drive raises through interrupt 24h.
namespace critical_error {
inline constexpr uint8_t kWriteProtect = 0;
inline constexpr uint8_t kUnknownUnit = 1;
inline constexpr uint8_t kDriveNotReady = 2;
inline constexpr uint8_t kDataError = 4;
inline constexpr uint8_t kSectorNotFound = 8;
inline constexpr uint8_t kGeneralFailure = 12;
}  // namespace critical_error

/// The outcome of a drive operation: success, a DOS error, or a critical error that the
/// kernel must first put to the interrupt 24h handler.
struct DriveStatus {
  uint8_t dos_error = dos_error::kNone;
  int critical = -1;  // 0..15 when a critical error is to be raised

  static DriveStatus Ok() { return {}; }
  static DriveStatus Error(uint8_t error) { return {error, -1}; }
  static DriveStatus Critical(uint8_t code) { return {dos_error::kNone, code}; }
  bool ok() const { return dos_error == dos_error::kNone && critical < 0; }
};

/// A drive's own handle for one directory, stable for the life of the drive; it is what a
/// DTA keeps between find first and find next.
using DirectoryId = uint32_t;

/// DOS attribute bits.
namespace attr {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolumeLabel = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
}  // namespace attr

/// One directory entry as DOS shows it.
struct DirEntry {
  std::string name;  // "NAME.EXT" as DOS shows it (code page 437 bytes, upper case); "." / ".."
  NameTemplate name_template{};  // the name's template; all NUL where the drive leaves it out
  uint8_t attributes = 0;
  uint16_t time = 0;  // DOS packed time
  uint16_t date = 0;  // DOS packed date
  uint32_t size = 0;
  DirectoryId child = 0;   // for a directory entry that can be entered: its id ("..": the parent)
  bool enterable = false;  // false for a directory that must not be entered (another file system)
};

/// One entry of a directory that a drive holds read and decoded, kept in the form in which a
/// find writes it into the disk transfer area, or a run of end-of-directory markers. 24 bytes,
/// so that the listings of a large volume take little memory.
struct HeldEntry {
  /// What `found` holds: the attribute byte, time, date and size (little-endian), then the name
  /// ("NAME.EXT", at most 12 bytes); the NUL that follows the name in the area is not held.
  /// For end markers, bytes 1 and 2 hold the run's last slot.
  static constexpr size_t kFoundSize = 21;
  static constexpr size_t kTime = 1;  // where the fields start in `found`
  static constexpr size_t kDate = 3;
  static constexpr size_t kSize = 5;
  static constexpr size_t kName = 9;
  static constexpr uint8_t kEndMarkers = 0xFF;  // `name_length` of a run of end markers

  uint16_t slot = 0;  // the slot's number, the read position it stands at
  uint8_t name_length = 0;
  std::array<uint8_t, kFoundSize> found{};

  bool end_marker() const { return name_length == kEndMarkers; }
  uint8_t attributes() const { return found[0]; }
  uint16_t time() const { return static_cast<uint16_t>(found[kTime] | found[kTime + 1] << 8); }
  uint16_t date() const { return static_cast<uint16_t>(found[kDate] | found[kDate + 1] << 8); }
  uint32_t size() const {
    return found[kSize] | uint32_t{found[kSize + 1]} << 8 | uint32_t{found[kSize + 2]} << 16 |
           uint32_t{found[kSize + 3]} << 24;
  }
  /// The last read position that finds this entry.
  uint32_t last_slot() const { return end_marker() ? found[1] | uint32_t{found[2]} << 8 : slot; }
  std::string_view name() const {
    return {reinterpret_cast<const char*>(found.data() + kName), end_marker() ? 0u : name_length};
  }
  /// How many bytes of `found` a find writes before the name's NUL.
  size_t found_size() const { return kName + name_length; }
  /// The entry's template: what TemplateOfName makes of its name.
  NameTemplate name_template() const { return TemplateOfName(name()); }
};
static_assert(sizeof(HeldEntry) == 24);

/// A read of the medium that failed while the drive served the run: the listing or entry it
/// concerns is missing from what DOS was told, so figures below it are incomplete.
struct ReadFailure {
  DirectoryId directory = 0;  // the directory whose listing was being read
  std::string path;           // what failed, from the volume's root: '/'-separated names as
                              // stored on the medium ("" for the root itself)
  int error_number = 0;       // the host call's errno; 0 where there is none (a short image)
  std::string call;           // the call that failed: "statx", "openat", "getdents64", "pread"
};

/// Free-space figures of function 36h.
struct DiskSpace {
  uint16_t sectors_per_cluster = 0;
  uint16_t bytes_per_sector = 0;
  uint16_t free_clusters = 0;
  uint16_t total_clusters = 0;
};

/// The figures of function 36h for a volume of `total_blocks` blocks (host blocks or clusters)
/// of `block_size` bytes, `free_blocks` of them free, as 512-byte sectors. A volume that 65,535
/// clusters of at most 32 KiB cannot express shows as 65,535 clusters of 32 KiB with the free
/// ones in the volume's proportion.
DiskSpace ScaleDiskSpace(uint64_t block_size, uint64_t total_blocks, uint64_t free_blocks);

/// One DOS drive.
class Drive {
 public:
  virtual ~Drive() = default;

  /// The root directory's id.
  virtual DirectoryId Root() const = 0;

  /// Reads the first entry at or after `position` of directory `dir`, in listing order ("."
  /// and ".." first in a subdirectory), and sets `position` past it. Returns
  /// kNoMoreFiles at the end of the directory.
  virtual DriveStatus ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) = 0;

  /// Finds the first entry of `dir` in listing order whose template is `name_template`, "."
  /// and ".." and volume labels passed over; kFileNotFound when there is none. The default
  /// reads the directory from its start; a drive with a name index answers from that.
  virtual DriveStatus FindEntry(DirectoryId dir, const NameTemplate& name_template,
                                DirEntry& entry);

  /// The entries of `dir` in listing order, where the drive holds the directory whole and
  /// decoded (read on this first use if need be); empty where it does not. They answer as
  /// ReadEntry does: from a position, the first whose last_slot() is at or after it is the
  /// entry read there, read on to slot + 1, or, for end markers, the end. Where they run out,
  /// ReadEntry says what follows (the end, or the read error that cut the listing short). The
  /// span lasts until the next call of the drive.
  virtual std::span<const HeldEntry> HeldEntries(DirectoryId /*dir*/) { return {}; }

  /// Makes or removes the directory `name` (a DOS name) in `parent`.
  virtual DriveStatus MakeDirectory(DirectoryId parent, const std::string& name) = 0;
  virtual DriveStatus RemoveDirectory(DirectoryId parent, const std::string& name) = 0;

  /// Function 36h's figures.
  virtual DriveStatus FreeSpace(DiskSpace& space) = 0;

  /// The name on the medium of the entry `dos_name` (as ReadEntry gives it) in `parent`, when
  /// it has one besides its DOS name: a host folder's host name, its bytes as they are; a FAT
  /// entry's long name in UTF-8, or its short name in the lower case that its flags ask for.
  /// Nothing when there is no such entry or no other name.
  virtual std::optional<std::string> RealName(DirectoryId /*parent*/,
                                              const std::string& /*dos_name*/) {
    return std::nullopt;
  }

  /// The reads that failed while the drive served the run, each once, in the order met.
  virtual std::vector<ReadFailure> ReadFailures() const { return {}; }

  /// Any access at all: the empty floppy answers "drive not ready" here.
  virtual DriveStatus Ready() { return DriveStatus::Ok(); }

  virtual bool removable() const { return false; }
  virtual bool remote() const { return false; }

  /// The hook that a long drive operation (a large FAT counted, a large directory read, a
  /// listing waited for) calls every few milliseconds of its work, so that the host can keep
  /// its display alive and stop the run within a moment; the hook may end the run by throwing
  /// ProgramEnd, so a caller of it holds nothing that needs cleaning up by hand.
  void set_progress(std::function<void()> progress) { progress_ = std::move(progress); }

 protected:
  void Progress() const {
    if (progress_) progress_();
  }

 private:
  std::function<void()> progress_;
};

}  // namespace pc
