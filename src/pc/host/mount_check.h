// Which directories inside a host folder lie on the folder's own mount: any mount point inside
// it, a bind mount of the folder's own file system included, is another volume.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace pc {

/// Tells the directories of a folder's own mount from mount points, by mount id (statx
/// STATX_MNT_ID) where the kernel gives one, else by device number and the mount points that
/// /proc/self/mountinfo lists below the folder.
class MountCheck {
 public:
  /// For the folder whose root directory has the statx `root` and lies at `root_path` (an
  /// absolute path, as the process sees it).
  MountCheck(const struct statx& root, const std::string& root_path);

  /// Whether the directory with statx `st`, at `relative_path` from the folder's root (host
  /// names joined by "/"), lies on the folder's own mount. The path is only read when the
  /// kernel gave no mount id.
  bool OnFolderMount(const struct statx& st, std::string_view relative_path) const;

  /// Whether OnFolderMount reads its path at all, so that a caller can spare building it.
  bool NeedsPath(const struct statx& st) const;

 private:
  bool by_id_;
  uint64_t mount_id_;
  uint32_t dev_major_, dev_minor_;
  std::unordered_set<std::string> mount_points_;  // relative to the root; without mount ids only
};

/// The mount points that a mountinfo text lists strictly below `root_path`, relative to it
/// (escaped characters such as "\040" decoded).
std::unordered_set<std::string> MountPointsBelow(std::string_view mountinfo,
                                                 std::string_view root_path);

}  // namespace pc
