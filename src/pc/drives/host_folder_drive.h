// A Linux directory shown as a DOS volume: 8.3 names and aliases, DOS attributes, times and
// sizes, confined to the folder, with a small cache of directory listings.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/drives/drive.h"

struct stat;

namespace pc {

/// How a host folder is mounted.
struct HostFolderOptions {
  bool writable = false;  // allow making and removing directories
  bool remote = false;    // report the drive as a network drive whatever the folder lies on
};

/// Opens the directory `path` as a DOS volume. Returns nullptr and a one-line reason in
/// `error` when it is missing, not a directory or unreadable.
std::unique_ptr<Drive> OpenHostFolder(const std::string& path, const HostFolderOptions& options,
                                      std::string* error);

/// True for the statfs magic of a network or FUSE file system.
bool IsRemoteFileSystem(int64_t statfs_type);

/// The drive that `OpenHostFolder` makes.
class HostFolderDrive : public Drive {
 public:
  /// As `OpenHostFolder`, for callers that need the drive's own type.
  static std::unique_ptr<HostFolderDrive> Open(const std::string& path,
                                               const HostFolderOptions& options,
                                               std::string* error);
  ~HostFolderDrive() override;

  DirectoryId Root() const override { return 0; }
  /// A subdirectory that cannot be read (or is no longer there) lists only "." and "..";
  /// an id the drive never gave out lists nothing.
  DriveStatus ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) override;
  DriveStatus MakeDirectory(DirectoryId parent, const std::string& name) override;
  DriveStatus RemoveDirectory(DirectoryId parent, const std::string& name) override;
  DriveStatus FreeSpace(DiskSpace& space) override;
  /// The host name behind `dos_name`, looked up in the listing of `parent`.
  std::optional<std::string> RealName(DirectoryId parent, const std::string& dos_name) override;
  bool remote() const override { return remote_; }

  /// How many times a host directory has been read; a listing served from the cache does
  /// not count.
  uint64_t host_reads() const { return host_reads_; }
  /// How many times an entry has been stat'ed.
  uint64_t host_stats() const { return host_stats_; }

  /// How many directory listings the drive keeps at most.
  static constexpr size_t kCachedListings = 8;

 private:
  class Fd;
  struct Entry;
  struct Listing;
  struct Directory {
    DirectoryId parent;
    std::string host_name;  // the last component of its path; empty for the root
  };

  HostFolderDrive(int root_fd, uint64_t root_device, bool writable, bool remote);
  Listing* GetListing(DirectoryId dir);
  std::unique_ptr<Listing> ReadListing(DirectoryId dir);
  bool OpenDirectory(DirectoryId dir, Fd* target, Fd* parent);
  void Forget(DirectoryId dir);
  DirectoryId IdOf(DirectoryId parent, const std::string& host_name);
  int LstatAt(int dir_fd, const std::string& name, struct stat* st);
  void Describe(const struct stat& st, Entry& entry) const;
  bool FillEntry(Listing& listing, Entry& entry);

  int root_fd_;
  uint64_t root_device_;
  bool writable_;
  bool remote_;
  uint64_t host_reads_ = 0;
  uint64_t host_stats_ = 0;
  uint64_t clock_ = 0;
  std::vector<Directory> directories_;  // by id; 0 is the root
  std::map<std::pair<DirectoryId, std::string>, DirectoryId> ids_;
  std::vector<std::unique_ptr<Listing>> cache_;  // at most kCachedListings
};

}  // namespace pc
