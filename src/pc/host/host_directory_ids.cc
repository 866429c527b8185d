// Directory ids by parent and host name.
#include "pc/host/host_directory_ids.h"

#include <algorithm>

namespace pc {

// The root takes index 0, so the first directory named gets id 1.
HostDirectoryIds::HostDirectoryIds() {
  directories_.push_back({0, std::string()});
}

DirectoryId HostDirectoryIds::IdOf(DirectoryId parent, std::string_view host_name) {
  auto [it, added] = ids_.try_emplace({parent, std::string(host_name)}, 0);
  if (added) {
    // The size before the append is the new entry's index, so this must precede the push_back.
    it->second = static_cast<DirectoryId>(directories_.size());
    directories_.push_back({parent, std::string(host_name)});
  }
  return it->second;
}

std::vector<std::string> HostDirectoryIds::PathOf(DirectoryId id) const {
  std::vector<std::string> path;
  // With "A" as 1 under the root and "B" as 2 under 1, id 2 collects B, A, then reversed to A, B.
  for (; id != 0 && Known(id); id = directories_[id].parent) {
    path.push_back(directories_[id].host_name);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

bool HostDirectoryIds::Contains(DirectoryId ancestor, DirectoryId id) const {
  for (;; id = directories_[id].parent) {
    if (id == ancestor) return true;
    if (id == 0 || !Known(id)) return false;
  }
}

}  // namespace pc
