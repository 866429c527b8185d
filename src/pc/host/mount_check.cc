// Mount points told by mount id, or by the mount table where the kernel gives no mount id.
#include "pc/host/mount_check.h"

#include <fstream>
#include <sstream>

namespace pc {
namespace {

// A mountinfo field with its octal escapes ("\040" for a blank) decoded.
std::string Unescaped(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    auto octal = [&](size_t k) { return field[k] >= '0' && field[k] <= '7'; };
    // The bound keeps the three digit reads inside the field. "\040" gives 0 * 64 + 4 * 8 + 0 =
    // 32, a blank; a backslash without three octal digits after it is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// A table that cannot be read gives an empty string, hence no mount points.
std::string ReadMountTable() {
  std::ifstream in("/proc/self/mountinfo");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::unordered_set<std::string> MountPointsBelow(std::string_view mountinfo,
                                                 std::string_view root_path) {
  std::unordered_set<std::string> below;
  std::string prefix(root_path);
  // The closing slash makes only whole components match: "/mnt/ab" is not below "/mnt/a".
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  while (!mountinfo.empty()) {
    size_t end = mountinfo.find('\n');
    std::string_view line = mountinfo.substr(0, end);
    mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
    // Fields: mount id, parent id, major:minor, root, mount point, ...
    size_t start = 0;
    // Passing four blanks leaves `start` at the fifth field; a line with fewer is skipped.
    for (int field = 0; field < 4 && start != std::string_view::npos; ++field) {
      start = line.find(' ', start);
      if (start != std::string_view::npos) ++start;
    }
    if (start == std::string_view::npos) continue;
    // Decoded only after the split, since a blank in the path is escaped and must not end the
    // field.
    std::string point = Unescaped(line.substr(start, line.find(' ', start) - start));
    if (point.size() > prefix.size() && point.compare(0, prefix.size(), prefix) == 0) {
      below.insert(point.substr(prefix.size()));
    }
  }
  return below;
}

MountCheck::MountCheck(const struct statx& root, const std::string& root_path)
    : by_id_((root.stx_mask & STATX_MNT_ID) != 0),
      mount_id_(root.stx_mnt_id),
      dev_major_(root.stx_dev_major),
      dev_minor_(root.stx_dev_minor) {
  // With a mount id for the root the set stays empty, so NeedsPath is then false for every
  // directory.
  if (!by_id_) mount_points_ = MountPointsBelow(ReadMountTable(), root_path);
}

bool MountCheck::NeedsPath(const struct statx& st) const {
  return !(by_id_ && (st.stx_mask & STATX_MNT_ID)) && !mount_points_.empty();
}

bool MountCheck::OnFolderMount(const struct statx& st, std::string_view relative_path) const {
  // A bind mount of the same file system passes this test, so the id or the path must still tell
  // it apart.
  if (st.stx_dev_major != dev_major_ || st.stx_dev_minor != dev_minor_) return false;
  if (by_id_ && (st.stx_mask & STATX_MNT_ID)) return st.stx_mnt_id == mount_id_;
  return mount_points_.find(std::string(relative_path)) == mount_points_.end();
}

}  // namespace pc
