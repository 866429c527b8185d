// One host directory's listing as the host folder drive keeps it: compact entries in listing
// order, their host names in one shared buffer, and a name index for path lookup.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/drives/dos_time.h"
#include "pc/drives/drive.h"
#include "pc/drives/name_template.h"

namespace pc {

/// One entry of a host directory as DOS shows it, in 24 bytes.
struct HostEntry {
  /// `host_name` values for a host name spelt as the DOS name, or as it in lower case, which
  /// the listing then does not store, and for a regular file's, which it no longer holds once
  /// the file is stat'ed.
  static constexpr uint32_t kAsDosName = UINT32_MAX;
  static constexpr uint32_t kAsLowerDosName = UINT32_MAX - 1;
  static constexpr uint32_t kNotHeld = UINT32_MAX - 2;
  /// `attributes` of an entry that the host failed to stat; its `value` is the errno.
  static constexpr uint8_t kStatFailed = 0xFF;

  NameTemplate name_template;  // its DOS name (an 8.3 name or an alias) as a template
  uint8_t attributes = 0;
  DosStamp stamp;
  uint32_t value = 0;      // a file's size; a directory's id when it can be entered
  uint32_t host_name = 0;  // where its NUL-terminated host name starts in the listing's names

  bool failed() const { return attributes == kStatFailed; }
  /// Only directories on the folder's own mount are entered; the others are system entries.
  bool enterable() const {
    return !failed() && (attributes & (attr::kDirectory | attr::kSystem)) == attr::kDirectory;
  }
  uint32_t size() const { return (attributes & attr::kDirectory) != 0 ? 0 : value; }
  DirectoryId child() const { return enterable() ? value : 0; }
};
static_assert(sizeof(HostEntry) == 24);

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
  std::string names;  // the host names not spelt as their DOS names, each followed by a NUL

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

  /// The memory the listing takes, its name index included.
  size_t Bytes() const;

 private:
  std::vector<uint32_t> by_template_;  // entry indices in template order
};

}  // namespace pc
