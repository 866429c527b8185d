// Reading one host directory into a listing: opening it confined to the folder, one pass over
// its names, the sorting, naming and stat'ing of its entries. The stat'ing may be shared out
// among threads in ranges.
#pragma once

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/drives/dos_time.h"
#include "pc/drives/host_listing.h"
#include "pc/drives/host_names.h"
#include "pc/host/host_calls.h"
#include "pc/host/listing_budget.h"
#include "pc/host/mount_check.h"
#include "pc/host/unique_fd.h"

namespace pc {

/// What every reader of one host folder's directories shares: the host calls, the folder's own
/// descriptor, how its mount is told, the memory budget and counts of the work done.
struct HostFolderRoot {
  HostFolderRoot(HostCalls& host_calls, int root_fd, DosStamp root_stamp, MountCheck mount_check,
                 size_t budget_limit, size_t most_listed)
      : calls(host_calls),
        fd(root_fd),
        stamp(root_stamp),
        mounts(std::move(mount_check)),
        most_entries(most_listed),
        budget(budget_limit) {}

  HostCalls& calls;
  const int fd;
  const DosStamp stamp;  // the folder's own time, as it was mounted
  const MountCheck mounts;
  const size_t most_entries;  // of one listing
  ListingBudget budget;
  std::atomic<uint64_t> reads{0};          // directories whose names were read
  std::atomic<uint64_t> stats{0};          // entries stat'ed
  std::atomic<bool> by_components{false};  // the kernel has no confined path lookup
};

/// Where a directory of the folder lies: its host names from the root, and its parent's own
/// time as the parent's listing gave it (for ".."; read afresh where the kernel cannot open the
/// directory by its path confined to the folder).
struct DirectoryPlace {
  std::vector<std::string> path;
  DosStamp parent_stamp = kFirstDosStamp;
};

/// A directory of the folder opened for use, or why it could not be.
struct OpenedDirectory {
  UniqueFd fd;
  /// Not Ok: a failure of the host that a read gives as a critical error, described in
  /// `failure`. Ok without a descriptor: a directory that cannot be reached (gone, unreadable,
  /// a link or a mount point now), which lists only "." and ".."; `failure` describes an
  /// unreadable one (EACCES, EPERM), whose files go uncounted.
  DriveStatus status;
  ReadFailure failure;
  DosStamp dot = kFirstDosStamp;      // the directory's own time, where it could be had
  DosStamp dot_dot = kFirstDosStamp;  // its parent's
};

/// Opens the directory at `place` for reading, by its whole path from the folder's descriptor
/// where the kernel confines the lookup to the folder (openat2), else one component at a time;
/// never through a link, never onto another mount, so nothing outside the folder is ever
/// opened.
OpenedDirectory OpenFolderDirectory(HostFolderRoot& root, const DirectoryPlace& place,
                                    DosTimePacker& packer);

/// The names of one directory as they are read, each followed by a NUL, in one block. The block
/// grows by a quarter at a time and in place where it can (a large block is remapped, not
/// copied), so that it takes little more than its names.
class NameBuffer {
 public:
  NameBuffer() = default;
  NameBuffer(NameBuffer&& other) noexcept { swap(other); }
  NameBuffer& operator=(NameBuffer&& other) noexcept {
    NameBuffer gone(std::move(other));
    swap(gone);
    return *this;
  }
  ~NameBuffer() { std::free(data_); }

  /// The name that starts at `offset`.
  const char* at(size_t offset) const { return data_ + offset; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  void clear() { size_ = 0; }
  /// Adds `name` and its NUL; throws std::bad_alloc when there is no memory for it.
  void Append(std::string_view name) {
    const size_t needed = size_ + name.size() + 1;
    if (needed > capacity_) Grow(needed);
    std::memcpy(data_ + size_, name.data(), name.size());
    data_[size_ + name.size()] = '\0';
    size_ = needed;
  }
  /// The names of `other` in place of these, in a block of their size where these do not fit.
  void CopyOf(const NameBuffer& other);
  /// Zeros in the `count` bytes after the names, the block grown for them where need be.
  void ZeroAfter(size_t count);
  void swap(NameBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  void Grow(size_t needed);

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

/// What one reading thread keeps from one read to the next, so that reading a directory
/// allocates little besides the listing itself; what it takes is charged to the budget.
struct ReaderScratch {
  static constexpr size_t kRecordBytes = 32 * 1024;
  /// What a directory of this many entries needs is kept from one read to the next.
  static constexpr size_t kKeptEntries = 4096;
  /// The records' buffer starts zeroed, mapped on its own so that its pages are left untouched
  /// until a read fills them (from the heap, calloc clears all eight), and has eight bytes to
  /// spare after what a read fills.
  explicit ReaderScratch(ListingBudget& budget) : records(MapRecords()), charge(budget) {
    Account();
  }
  /// Charges what the buffers take now.
  void Account();
  /// Lets go of what a large directory made the buffers grow to.
  void Trim();

  static constexpr size_t kMappedRecordBytes = kRecordBytes + 8;
  static char* MapRecords() {
    void* bytes = mmap(nullptr, kMappedRecordBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED) throw std::bad_alloc();
    return static_cast<char*>(bytes);
  }
  struct UnmapRecords {
    void operator()(char* bytes) const { munmap(bytes, kMappedRecordBytes); }
  };
  std::unique_ptr<char[], UnmapRecords> records;  // getdents records
  DosTimePacker packer;
  DosNamer namer;
  NameBuffer names;              // the names as they were read
  std::vector<uint32_t> starts;  // where each one starts in `names`
  std::vector<uint32_t> order;   // the names in byte order
  // While they are sorted: each name's first eight bytes after those all share, as a number
  // that orders as they do, above its index.
  std::vector<unsigned __int128> keyed;
  std::vector<std::string_view> sorted;
  std::vector<NameTemplate> templates;
  std::vector<Spelling> spellings;
  BudgetCharge charge;
};

/// One host directory being read. Start and Finish run on one thread each; Stat may run on
/// several threads at once for ranges that do not overlap. `go_on` is called every few
/// milliseconds of work: false calls the read off, and it may end the run by throwing
/// ProgramEnd (so nothing here needs cleaning up by hand).
class ListingRead {
 public:
  /// Reads directory `dir`, whose parent is `parent`, at `place`.
  ListingRead(HostFolderRoot& root, DirectoryId dir, DirectoryId parent, DirectoryPlace place);

  /// Opens the directory and reads its names in one pass, keeps the first `most_entries` of
  /// them in byte order and gives them their DOS names. False when the read was called off.
  bool Start(ReaderScratch& scratch, const std::function<bool()>& go_on);

  /// The number of entries to stat, in ranges of [0, size()).
  size_t size() const { return listing_->entries.size(); }
  /// About the most memory the read takes at once, with the scratch that named its entries.
  size_t most_bytes() const { return most_bytes_; }

  /// Stats the entries [begin, end) and describes them the DOS way; an entry gone since its
  /// name was read is dropped. False when the read was called off.
  bool Stat(size_t begin, size_t end, ReaderScratch& scratch, const std::function<bool()>& go_on);

  /// The listing, once every entry has been stat'ed (or straight after Start, for a listing
  /// that failed or holds nothing to stat), with the regular files' host names let go.
  ChargedListing Finish();

  /// Start, Stat of every entry and Finish in turn; no listing when the read was called off.
  ChargedListing ReadWhole(ReaderScratch& scratch, const std::function<bool()>& go_on);

 private:
  DriveStatus ReadNames(ReaderScratch& scratch, const std::function<bool()>& go_on,
                        bool* called_off);
  void Name(ReaderScratch& scratch);
  const char* HostNameAt(size_t index) const;
  void Describe(const struct statx& st, const char* host_name, HostEntry& entry) const;
  bool OnFolderMount(const struct statx& st, const char* host_name) const;
  void Fail(int error, const char* call, const std::string& path);

  HostFolderRoot& root_;
  DirectoryPlace place_;
  std::string relative_path_;  // the path joined by "/"
  UniqueFd fd_;
  std::unique_ptr<HostListing> listing_;
  NameBuffer names_;               // the names, from their naming until the listing is finished
  std::vector<uint32_t> offsets_;  // where each host name starts in names_
  BudgetCharge charge_;            // what the listing takes while it is read
  size_t most_bytes_ = 0;
};

}  // namespace pc
