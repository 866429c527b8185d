// A Linux directory shown as a DOS volume: 8.3 names and aliases, DOS attributes, times and
// sizes, confined to the folder. Each host directory is read once per run and kept, within a
// budget, and a pool of threads reads ahead of the tree walk.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pc/drives/drive.h"
#include "pc/host/directory_table.h"
#include "pc/host/host_calls.h"
#include "pc/host/listing_cache.h"
#include "pc/host/listing_pool.h"
#include "pc/host/listing_read.h"
#include "pc/host/unique_fd.h"

namespace pc {

/// Memory that a host folder drive's listings may take: enough for the million files of 270
/// directories of 3,700 files each.
inline constexpr size_t kDefaultListingBudget = size_t{48} << 20;

/// How a host folder is mounted.
struct HostFolderOptions {
  bool writable = false;  // allow making and removing directories
  bool remote = false;    // report the drive as a network drive whatever the folder lies on
  // For tests and benchmarks, never set by a user:
  bool read_ahead =
      true;         // false: every directory is read when it is asked for, on the caller's thread
  int threads = 0;  // workers reading ahead; 0: one per processor, at most 16
  size_t listing_budget = kDefaultListingBudget;
  std::shared_ptr<HostCalls> calls = nullptr;  // the host calls; none: the system's own
};

/// Opens the directory `path` as a DOS volume. Returns nullptr and a one-line reason in
/// `error` when it is missing, not a directory or unreadable.
std::unique_ptr<Drive> OpenHostFolder(const std::string& path, const HostFolderOptions& options,
                                      std::string* error);

/// True for the statfs magic of a network or FUSE file system.
bool IsRemoteFileSystem(int64_t statfs_type);

/// The workers a host folder drive reads ahead with by default: one per processor this process
/// may run on, at most 16.
int DefaultReadAheadThreads();

/// The drive that `OpenHostFolder` makes.
class HostFolderDrive : public Drive {
 public:
  /// As `OpenHostFolder`, for callers that need the drive's own type.
  static std::unique_ptr<HostFolderDrive> Open(const std::string& path,
                                               const HostFolderOptions& options,
                                               std::string* error);
  ~HostFolderDrive() override;

  DirectoryId Root() const override { return 0; }
  /// A subdirectory that cannot be reached (unreadable, gone, or a link or a mount point now)
  /// lists only "." and ".."; an id the drive never gave out lists nothing. A read that the
  /// host fails is a critical error: "data error" for an I/O error, "general failure" for
  /// anything else (no descriptors or memory left, ...).
  DriveStatus ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) override;
  DriveStatus FindEntry(DirectoryId dir, const NameTemplate& name_template,
                        DirEntry& entry) override;
  DriveStatus MakeDirectory(DirectoryId parent, const std::string& name) override;
  DriveStatus RemoveDirectory(DirectoryId parent, const std::string& name) override;
  DriveStatus FreeSpace(DiskSpace& space) override;
  /// The host name of the entry that DOS shows as `dos_name` in directory `parent`.
  std::optional<std::string> RealName(DirectoryId parent, const std::string& dos_name) override;
  bool remote() const override { return remote_; }

  /// How many times a host directory has been read.
  uint64_t host_reads() const { return root_.reads.load(); }
  /// How many times an entry has been stat'ed.
  uint64_t host_stats() const { return root_.stats.load(); }

 private:
  HostFolderDrive(UniqueFd root_fd, std::shared_ptr<HostCalls> calls, MountCheck mounts,
                  const HostFolderOptions& options, bool remote);
  // The listing of `dir`, or nullptr with the status a read of it gives.
  HostListing* Listing(DirectoryId dir, DriveStatus* status);
  std::unique_ptr<HostListing> ReadNow(DirectoryId dir);
  void Forget(DirectoryId dir);
  // The directory `dir` opened afresh for a write in it.
  OpenedDirectory OpenForWrite(DirectoryId dir);

  UniqueFd root_fd_;
  bool writable_;
  bool remote_;
  std::shared_ptr<HostCalls> calls_;
  HostFolderRoot root_;
  DirectoryTable table_;
  std::atomic<size_t> held_bytes_{0};
  ListingCache cache_;
  ReaderScratch scratch_;              // for reads on the caller's thread
  std::unique_ptr<ListingPool> pool_;  // none without read-ahead
};

}  // namespace pc
