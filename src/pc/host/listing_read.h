// Reading one host directory into a listing: opening it confined to the folder, one pass over
// its names, the sorting, naming and stat'ing of its entries. The stat'ing may be shared out
// among threads in ranges.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pc/drives/dos_time.h"
#include "pc/drives/host_listing.h"
#include "pc/drives/host_names.h"
#include "pc/host/directory_table.h"
#include "pc/host/host_calls.h"
#include "pc/host/mount_check.h"
#include "pc/host/unique_fd.h"

namespace pc {

/// What every reader of one host folder's directories shares: the host calls, the folder's own
/// descriptor, how its mount is told, and counts of the work done.
struct HostFolderRoot {
  HostFolderRoot(HostCalls& host_calls, int root_fd, MountCheck mount_check)
      : calls(host_calls), fd(root_fd), mounts(std::move(mount_check)) {}

  HostCalls& calls;
  const int fd;
  const MountCheck mounts;
  mutable std::atomic<uint64_t> reads{0};  // directories whose names were read
  mutable std::atomic<uint64_t> stats{0};  // entries stat'ed
};

/// A directory of the folder opened for use, or why it could not be.
struct OpenedDirectory {
  UniqueFd fd;
  /// Not Ok: a failure of the host that a read gives as a critical error. Ok without a
  /// descriptor: a directory that cannot be reached (gone, unreadable, a link or a mount
  /// point now), which lists only "." and "..".
  DriveStatus status;
  DosStamp dot = kFirstDosStamp;      // the directory's own time, where it could be had
  DosStamp dot_dot = kFirstDosStamp;  // its parent's
};

/// Opens the directory at `path` (host names from the folder's root) for reading: one
/// component at a time from the folder's descriptor, never through a link, never onto another
/// mount, so nothing outside the folder is ever opened.
OpenedDirectory OpenFolderDirectory(const HostFolderRoot& root,
                                    const std::vector<std::string>& path, DosTimePacker& packer);

/// What one reading thread keeps from one read to the next, so that reading a directory
/// allocates little besides the listing itself.
struct ReaderScratch {
  static constexpr size_t kRecordBytes = 64 * 1024;
  ReaderScratch() : records(new char[kRecordBytes]) {}
  /// Lets go of what a large directory made the buffers grow to.
  void Trim();

  std::unique_ptr<char[]> records;  // getdents records
  DosTimePacker packer;
  DosNamer namer;
  std::string names;             // the names as they were read
  std::vector<uint32_t> starts;  // where each one starts in `names`
  std::vector<uint8_t> types;    // what the directory said of each one's type
  std::vector<uint32_t> order;   // the names in byte order
  std::vector<std::string_view> sorted;
  std::vector<NameTemplate> templates;
};

/// One host directory being read. Start and Finish run on one thread each; Stat may run on
/// several threads at once for ranges that do not overlap. `go_on` is called every few
/// milliseconds of work: false calls the read off, and it may end the run by throwing
/// ProgramEnd (so nothing here needs cleaning up by hand).
class ListingRead {
 public:
  /// Reads directory `dir` of `table`.
  ListingRead(const HostFolderRoot& root, const DirectoryTable& table, DirectoryId dir);

  /// Opens the directory and reads its names in one pass, sorts them in byte order and gives
  /// them their DOS names. False when the read was called off.
  bool Start(ReaderScratch& scratch, const std::function<bool()>& go_on);

  /// The number of entries to stat, in ranges of [0, size()).
  size_t size() const { return listing_->entries.size(); }

  /// Stats the entries [begin, end) and describes them the DOS way; an entry gone since its
  /// name was read is dropped. False when the read was called off.
  bool Stat(size_t begin, size_t end, ReaderScratch& scratch, const std::function<bool()>& go_on);

  /// The listing, once every entry has been stat'ed (or straight after Start, for a listing
  /// that failed or holds nothing to stat), its subdirectories given their ids in `table`.
  std::unique_ptr<HostListing> Finish(DirectoryTable& table);

  /// Start, Stat of every entry and Finish in turn; nullptr when the read was called off.
  std::unique_ptr<HostListing> ReadWhole(ReaderScratch& scratch, DirectoryTable& table,
                                         const std::function<bool()>& go_on);

 private:
  DriveStatus ReadNames(ReaderScratch& scratch, const std::function<bool()>& go_on,
                        bool* called_off);
  void Name(ReaderScratch& scratch);
  void Describe(const struct statx& st, const char* host_name, HostEntry& entry) const;

  const HostFolderRoot& root_;
  std::vector<std::string> path_;
  std::string relative_path_;  // the path joined by "/"
  UniqueFd fd_;
  std::unique_ptr<HostListing> listing_;
  std::vector<uint8_t> types_;  // what the directory itself says of each entry's type
};

}  // namespace pc
