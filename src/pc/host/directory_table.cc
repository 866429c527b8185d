// Directory ids by parent and host name.
#include "pc/host/directory_table.h"

#include <algorithm>

namespace pc {

// Entry 0 is the root, nameless and its own parent. An id is an index into directories_, so
// entries are only appended, and the mutex keeps the map and the vector in step across threads.
DirectoryTable::DirectoryTable() {
  directories_.push_back({0, std::string()});
}

DirectoryId DirectoryTable::IdOf(DirectoryId parent, std::string_view host_name) {
  std::lock_guard lock(mutex_);
  // The 0 is a placeholder, replaced under the same lock, so two threads asking for one pair get
  // one id.
  auto [it, added] = ids_.try_emplace({parent, std::string(host_name)}, 0);
  if (added) {
    it->second = static_cast<DirectoryId>(directories_.size());
    directories_.push_back({parent, std::string(host_name)});
  }
  return it->second;
}

bool DirectoryTable::Known(DirectoryId id) const {
  std::lock_guard lock(mutex_);
  return id < directories_.size();
}

DirectoryId DirectoryTable::ParentOf(DirectoryId id) const {
  std::lock_guard lock(mutex_);
  return id < directories_.size() ? directories_[id].parent : 0;
}

std::vector<std::string> DirectoryTable::PathOf(DirectoryId id) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> path;
  // An unknown id gives an empty path, just as the root does.
  for (; id != 0 && id < directories_.size(); id = directories_[id].parent) {
    path.push_back(directories_[id].host_name);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

bool DirectoryTable::Contains(DirectoryId ancestor, DirectoryId id) const {
  std::lock_guard lock(mutex_);
  // Equality is tested before the root check, so ancestor 0 matches once the walk reaches the
  // root.
  for (;; id = directories_[id].parent) {
    if (id == ancestor) return true;
    if (id == 0 || id >= directories_.size()) return false;
  }
}

}  // namespace pc
