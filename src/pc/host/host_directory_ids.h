// The directories of a host folder that its drive has given ids: each one's parent and host
// name, stable for the life of the drive.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/drives/drive.h"

namespace pc {

/// Directory ids of one host folder; 0 is its root. Used by the drive's own thread alone.
class HostDirectoryIds {
 public:
  HostDirectoryIds();

  /// The id of subdirectory `host_name` of `parent`, given on first use, the same ever after.
  DirectoryId IdOf(DirectoryId parent, std::string_view host_name);

  /// Whether `id` was ever given out.
  bool Known(DirectoryId id) const { return id < directories_.size(); }
  DirectoryId ParentOf(DirectoryId id) const { return Known(id) ? directories_[id].parent : 0; }
  /// The host names from the root down to `id` (none for the root).
  std::vector<std::string> PathOf(DirectoryId id) const;
  /// Whether `ancestor` is `id` itself or a directory above it.
  bool Contains(DirectoryId ancestor, DirectoryId id) const;

 private:
  struct Directory {
    DirectoryId parent;
    std::string host_name;  // empty for the root
  };

  std::vector<Directory> directories_;  // by id
  std::map<std::pair<DirectoryId, std::string>, DirectoryId, std::less<>> ids_;
};

}  // namespace pc
