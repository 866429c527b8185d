// One host directory's listing as the host folder drive keeps it: compact entries in listing
// order, their host names in one shared buffer, and a name index for path lookup.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/drives/dos_time.h"
#include "pc/drives/drive.h"
#include "pc/drives/name_template.h"

namespace pc {

/// One entry of a host directory as DOS shows it, in 20 bytes.
struct HostEntry {
  /// How the entry's host name is had, in the two bits of `attributes` that DOS leaves
  /// unused: held in the listing's names; spelt as its DOS name, or as it in lower case (not
  /// stored); or not held at all (a regular file's, once the file is stat'ed).
  static constexpr uint8_t kNameBits = 0xC0;
  static constexpr uint8_t kNameHeld = 0x00;
  static constexpr uint8_t kNameAsDos = 0x40;
  static constexpr uint8_t kNameAsLowerDos = 0x80;
  static constexpr uint8_t kNameNotHeld = 0xC0;
  /// The DOS attributes of an entry that the host failed to stat (a volume label's bit, which
  /// no host entry has); its `value` is the errno.
  static constexpr uint8_t kStatFailed = attr::kVolumeLabel;

  NameTemplate name_template;  // its DOS name (an 8.3 name or an alias) as a template
  uint8_t attributes = 0;      // DOS attributes, and in kNameBits how its host name is had
  DosStamp stamp;
  uint32_t value = 0;  // a file's size; a directory's id when it can be entered

  uint8_t dos_attributes() const { return attributes & ~kNameBits; }
  bool failed() const { return dos_attributes() == kStatFailed; }
  /// Only directories on the folder's own mount are entered; the others are system entries.
  bool enterable() const {
    return !failed() && (attributes & (attr::kDirectory | attr::kSystem)) == attr::kDirectory;
  }
  uint32_t size() const { return (attributes & attr::kDirectory) != 0 ? 0 : value; }
  DirectoryId child() const { return enterable() ? value : 0; }
};
static_assert(sizeof(HostEntry) == 20);

/// A host directory as DOS lists it: "." and ".." first in a subdirectory, then its entries in
/// byte order of their host names (the first of them, as many as the drive holds).
class HostListing {
 public:
  DirectoryId dir = 0;
  DirectoryId parent = 0;
  /// Not Ok when the directory could not be read: the error that a read of it gives.
  DriveStatus status;
  /// The host calls that failed while it was read: the directory's own (with `status`) or
  /// those of entries that could not be stat'ed.
  std::vector<ReadFailure> failures;
  bool has_dots = false;
  DosStamp dot_stamp = kFirstDosStamp;      // of "."
  DosStamp dot_dot_stamp = kFirstDosStamp;  // of ".."
  std::vector<HostEntry> entries;
  std::string names;  // the host names held, each followed by a NUL
  /// Where each held host name starts in `names`, by entry index, in index order.
  std::vector<std::pair<uint32_t, uint32_t>> held_names;

  /// The host name of `entry`, NUL-terminated; one spelt as its DOS name is spelt in `spare`.
  /// Nullptr for a regular file's, which is not held.
  const char* HostName(const HostEntry& entry, std::string& spare) const;

  /// The number of positions a search passes through: the dots and the entries.
  uint32_t positions() const { return static_cast<uint32_t>(entries.size()) + (has_dots ? 2 : 0); }

  /// The entry at `position` (dots first) as DOS shows it.
  void Describe(uint32_t position, DirEntry& out) const;

  /// The index of the first entry whose template is `name_template`, or -1. The index over the
  /// templates is made at the first lookup of a directory that needs one.
  int64_t Find(const NameTemplate& name_template);

  /// The entries from the first position on as a find writes them, made at the first call
  /// after the entries were (re)placed: up to the first that a find must not be answered with
  /// from them (one the host failed to stat, one whose name does not give its template back,
  /// or one past the positions a held entry numbers), so that a find reads that one through
  /// Describe and its status.
  std::span<const HeldEntry> Held() {
    if (held_made_) return held_;
    MakeHeld();
    return held_;
  }
  bool held_made() const { return held_made_; }
  /// Whether the held entries are every position's, so that a find past them reads the end.
  bool held_whole() const { return held_whole_; }

  /// Lets the held entries go, for entries about to be packed away or changed.
  void DropHeld() {
    std::vector<HeldEntry>().swap(held_);
    held_made_ = false;
    held_whole_ = false;
  }

  /// The memory the listing takes, its name index and held entries included once made.
  size_t Bytes() const;

 private:
  void MakeHeld();

  std::vector<uint32_t> by_template_;  // entry indices in template order
  std::vector<HeldEntry> held_;
  bool held_made_ = false;
  bool held_whole_ = false;
};

}  // namespace pc
