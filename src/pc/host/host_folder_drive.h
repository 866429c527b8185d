// A Linux directory shown as a DOS volume: 8.3 names and aliases, DOS attributes, times and
// sizes, confined to the folder. Each host directory is read once per run and kept, within a
// budget, and worker threads read ahead of the tree walk.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pc/drives/drive.h"
#include "pc/host/host_calls.h"

namespace pc {

/// Memory that a host folder drive's listings and their readers may take: enough to hold every
/// listing of 270 directories of 10,000 files each.
inline constexpr size_t kDefaultListingBudget = size_t{56} << 20;

/// The entries of one host directory that DOS sees at most, as a FAT directory holds at most:
/// the first in listing order (byte order of the host names), chosen in bounded memory however
/// large the directory.
inline constexpr size_t kMostHostEntries = 65536;

/// How a host folder is mounted.
struct HostFolderOptions {
  bool writable = false;  // allow making and removing directories
  bool remote = false;    // report the drive as a network drive whatever the folder lies on
  // For tests and benchmarks, never set by a user. Without read_ahead every directory is read
  // when it is asked for, on the caller's thread.
  bool read_ahead = true;
  int threads = 0;  // workers reading ahead; 0: DefaultReadAheadThreads()
  size_t listing_budget = kDefaultListingBudget;
  size_t most_entries = kMostHostEntries;      // entries a listing holds at most
  std::shared_ptr<HostCalls> calls = nullptr;  // the host calls; none: the system's own
};

/// Opens the directory `path` as a DOS volume. Returns nullptr and a one-line reason in
/// `error` when it is missing, not a directory or unreadable.
///
/// A subdirectory that cannot be reached (unreadable, gone, or a link or a mount point now)
/// lists only "." and ".."; an id the drive never gave out lists nothing. A read that the host
/// fails is a critical error, "data error" for an I/O error and "general failure" for anything
/// else (no descriptors or memory left, a call interrupted time after time, ...): for the whole
/// directory when it cannot be opened or read, for one entry when that entry cannot be stat'ed
/// (the entries before it are read as usual). Each such failure is in ReadFailures once, and so
/// is an unreadable subdirectory's (EACCES, EPERM), which lists only its dots all the same.
std::unique_ptr<Drive> OpenHostFolder(const std::string& path, const HostFolderOptions& options,
                                      std::string* error);

/// True for the statfs magic of a network or FUSE file system.
bool IsRemoteFileSystem(int64_t statfs_type);

/// The workers a host folder drive reads ahead with by default: one for each processor this
/// process may run on besides the one that runs the drive, at most 15, but two on two.
int DefaultReadAheadThreads();

/// The host work a host folder drive has done so far.
struct HostReadCounts {
  uint64_t directories = 0;  // directories whose names were read
  uint64_t stats = 0;        // entries stat'ed
};

/// The counts of `drive`, or nothing when it is no host folder drive.
std::optional<HostReadCounts> HostReadCountsOf(const Drive& drive);

}  // namespace pc
