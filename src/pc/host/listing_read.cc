// One host directory read into a listing: confined opening, one getdents pass, sorting and
// naming, and the stat'ing of its entries.
#include "pc/host/listing_read.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <string_view>
#include <thread>

namespace pc {
namespace {

constexpr unsigned kStatMask = STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_SIZE | STATX_MNT_ID;
// Entries never taken for a link's target, and never a reason to mount anything.
constexpr int kEntryStatFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// How many entries go by between two calls of `go_on`.
constexpr size_t kEntriesPerCheck = 64;
// Marks an entry gone since its name was read (DOS attributes no host entry has).
constexpr uint8_t kVanished = attr::kVolumeLabel | attr::kSystem;
constexpr uint32_t kLargestSize = 0xFFFFFFFFu;
// The names of one directory take at most this much (their offsets are 32-bit).
constexpr size_t kMostNameBytes = size_t{1} << 31;
// A call interrupted by a signal is made again, this many times in all at most.
constexpr int kMostTries = 16;
// A call that found no descriptor left is made again after a moment (another thread may hold
// one for a moment), this many times in all at most.
constexpr int kMostDescriptorTries = 4;
constexpr auto kDescriptorWait = std::chrono::milliseconds(1);

// `call` made again while a signal interrupts it or descriptors run short, a bounded number of
// times.
template <typename Call>
auto Retried(const Call& call) {
  int descriptor_tries = 0;
  for (int tries = 1;; ++tries) {
    auto result = call();
    if (result >= 0 || tries == kMostTries) return result;
    if (errno == EMFILE || errno == ENFILE) {
      if (++descriptor_tries == kMostDescriptorTries) return result;
      std::this_thread::sleep_for(kDescriptorWait);
    } else if (errno != EINTR) {
      return result;
    }
  }
}

// The length of a record's name. The kernel makes a record as long as its name and the NUL
// after it need, rounded up to eight bytes, so that the NUL is one of the eight bytes from
// eight before the end of that room on (the records' buffer has eight bytes to spare after
// them, and bytes after a NUL are never taken for the name).
size_t NameLength(const struct dirent64& record) {
  constexpr size_t kNameAt = offsetof(struct dirent64, d_name);
  const size_t room = record.d_reclen > kNameAt ? record.d_reclen - kNameAt : 0;
  const size_t from = room > 8 ? room - 8 : 0;
  uint64_t word = 0;
  std::memcpy(&word, record.d_name + from, sizeof word);
  constexpr uint64_t kOnes = 0x0101010101010101u;
  const uint64_t zeros = (word - kOnes) & ~word & (kOnes << 7);  // exact up to the first NUL
  static_assert(std::endian::native == std::endian::little);
  if (zeros == 0 || (from > 0 && record.d_name[from - 1] == '\0')) {
    return std::strlen(record.d_name);  // not a record as the kernel makes them
  }
  return from + static_cast<size_t>(std::countr_zero(zeros) >> 3);
}

bool IsHidden(const char* host_name) {
  return host_name[0] == '.';
}

// Whether a failed opening means a directory that cannot be reached, which lists only its
// dots, rather than a failure of the host.
bool IsUnreachable(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case EACCES:
    case EPERM:
    case EXDEV:
    case ENAMETOOLONG: return true;
    default: return false;
  }
}

// The host's own failures (I/O, no descriptors or memory left, ...) are critical errors, as a
// disk's are.
DriveStatus HostFailure(int error) {
  return DriveStatus::Critical(error == EIO ? critical_error::kDataError
                                            : critical_error::kGeneralFailure);
}

std::string Joined(const std::vector<std::string>& path, size_t count) {
  std::string joined;
  for (size_t i = 0; i < count; ++i) joined += (i > 0 ? "/" : "") + path[i];
  return joined;
}

int StatOpen(const HostFolderRoot& root, int fd, struct statx* st) {
  return Retried([&] { return root.calls.StatAt(fd, "", AT_EMPTY_PATH, kStatMask, st); });
}

int OpenAt(const HostFolderRoot& root, int at, const char* name, int flags) {
  return Retried([&] { return root.calls.OpenAt(at, name, flags); });
}

// Checks `opened`, the directory at `relative` opened or failed with `open_error`: `here` gets
// its statx. False with `out` told why when it could not be opened or is no directory of the
// folder's own mount.
bool CheckOpened(const HostFolderRoot& root, const UniqueFd& opened, int open_error,
                 const std::string& relative, struct statx* here, OpenedDirectory& out) {
  if (!opened.ok()) {
    if (!IsUnreachable(open_error)) {
      out.status = HostFailure(open_error);
      out.failure = {0, relative, open_error, "openat"};
    } else if (open_error == EACCES || open_error == EPERM) {
      // There but unreadable: it lists only its dots, but its files go uncounted, so the
      // failure is recorded all the same.
      out.failure = {0, relative, open_error, "openat"};
    }
    return false;
  }
  if (StatOpen(root, opened.get(), here) != 0) {
    int error = errno;
    out.status = HostFailure(error);
    out.failure = {0, relative, error, "statx"};
    return false;
  }
  // Not a directory of the folder's own mount (any longer): one that cannot be reached.
  return S_ISDIR(here->stx_mode) && root.mounts.OnFolderMount(*here, relative);
}

// The time of an unreadable directory, from its parent's view of it.
void StampUnreadable(const HostFolderRoot& root, int at, const std::string& name,
                     DosTimePacker& packer, OpenedDirectory& out) {
  struct statx itself {};
  if (Retried([&] {
        return root.calls.StatAt(at, name.c_str(), kEntryStatFlags, kStatMask, &itself);
      }) == 0) {
    out.dot = packer.Pack(itself.stx_mtime.tv_sec);
  }
}

// Opens `path` one component at a time from the folder's descriptor, for a kernel without
// confined path lookup.
OpenedDirectory OpenByComponents(const HostFolderRoot& root, const std::vector<std::string>& path,
                                 DosTimePacker& packer) {
  OpenedDirectory out;
  UniqueFd current;
  int at = root.fd;
  struct statx here {};
  bool above_known = path.size() > 1 || StatOpen(root, root.fd, &here) == 0;
  for (size_t i = 0; i < path.size(); ++i) {
    bool last = i + 1 == path.size();
    if (last && above_known) out.dot_dot = packer.Pack(here.stx_mtime.tv_sec);
    int flags = last ? kOpenFlags : O_PATH | kOpenFlags;
    UniqueFd next(OpenAt(root, at, path[i].c_str(), flags));
    int open_error = next.ok() ? 0 : errno;
    if (!CheckOpened(root, next, open_error, Joined(path, i + 1), &here, out)) {
      if (last && open_error == EACCES) StampUnreadable(root, at, path[i], packer, out);
      return out;
    }
    current = std::move(next);
    at = current.get();
  }
  out.fd = std::move(current);
  out.dot = packer.Pack(here.stx_mtime.tv_sec);
  return out;
}

}  // namespace

OpenedDirectory OpenFolderDirectory(HostFolderRoot& root, const DirectoryPlace& place,
                                    DosTimePacker& packer) {
  OpenedDirectory out;
  struct statx here {};
  if (place.path.empty()) {
    // The root afresh: a descriptor of its own, with its own reading position.
    out.fd = UniqueFd(OpenAt(root, root.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!out.fd.ok()) {
      out.status = HostFailure(errno);
      out.failure = {0, "", errno, "openat"};
    }
    return out;
  }
  if (!root.by_components.load(std::memory_order_relaxed)) {
    // The kernel walks the path, below the folder, through no link and onto no other mount.
    std::string relative = Joined(place.path, place.path.size());
    UniqueFd opened(
        Retried([&] { return root.calls.OpenBeneath(root.fd, relative.c_str(), kOpenFlags); }));
    int open_error = opened.ok() ? 0 : errno;
    if (open_error != ENOSYS) {
      out.dot_dot = place.parent_stamp;
      if (!CheckOpened(root, opened, open_error, relative, &here, out)) {
        if (open_error == EACCES) {
          // There but unreadable: its time from its parent, opened the same way.
          std::string above = Joined(place.path, place.path.size() - 1);
          UniqueFd parent(above.empty() ? -1 : Retried([&] {
            return root.calls.OpenBeneath(root.fd, above.c_str(), O_PATH | kOpenFlags);
          }));
          if (above.empty() || parent.ok()) {
            StampUnreadable(root, above.empty() ? root.fd : parent.get(), place.path.back(), packer,
                            out);
          }
        }
        return out;
      }
      out.fd = std::move(opened);
      out.dot = packer.Pack(here.stx_mtime.tv_sec);
      return out;
    }
    root.by_components = true;
  }
  return OpenByComponents(root, place.path, packer);
}

ListingRead::ListingRead(HostFolderRoot& root, DirectoryId dir, DirectoryId parent,
                         DirectoryPlace place)
    : root_(root),
      place_(std::move(place)),
      relative_path_(Joined(place_.path, place_.path.size())),
      listing_(std::make_unique<HostListing>()),
      charge_(root.budget) {
  listing_->dir = dir;
  listing_->parent = parent;
  listing_->has_dots = !place_.path.empty();  // "." and ".." in every directory but the root
}

void ListingRead::Fail(int error, const char* call, const std::string& path) {
  listing_->failures.push_back({listing_->dir, path, error, call});
}

bool ListingRead::Start(ReaderScratch& scratch, const std::function<bool()>& go_on) {
  root_.reads.fetch_add(1, std::memory_order_relaxed);
  OpenedDirectory opened = OpenFolderDirectory(root_, place_, scratch.packer);
  listing_->dot_stamp = opened.dot;
  listing_->dot_dot_stamp = opened.dot_dot;
  listing_->status = opened.status;
  if (!opened.status.ok() || opened.failure.error_number != 0) {
    Fail(opened.failure.error_number, opened.failure.call.c_str(), opened.failure.path);
  }
  if (!opened.fd.ok()) return true;  // nothing to read
  fd_ = std::move(opened.fd);
  bool called_off = false;
  listing_->status = ReadNames(scratch, go_on, &called_off);
  if (!called_off && listing_->status.ok()) Name(scratch);
  charge_.Set(listing_->Bytes() + names_.capacity() + offsets_.capacity() * sizeof(uint32_t));
  most_bytes_ = charge_.bytes() + scratch.charge.bytes();
  scratch.Trim();
  return !called_off;
}

namespace {

// Whether the name read at `a` comes before the one at `b` in byte order (strcmp compares the
// bytes unsigned, and a name that is the start of another comes first), both known to begin
// with the same `common` bytes.
bool NameBefore(const ReaderScratch& scratch, uint32_t a, uint32_t b, size_t common = 0) {
  return std::strcmp(scratch.names.at(a + common), scratch.names.at(b + common)) < 0;
}

// How many bytes every name of `scratch` begins with alike: the sort compares what follows
// them only, which in a directory of long names that differ near their ends is most of the
// work saved.
size_t CommonStart(const ReaderScratch& scratch) {
  if (scratch.starts.empty()) return 0;
  const NameBuffer& names = scratch.names;
  const char* first = names.at(scratch.starts[0]);
  size_t common = std::strlen(first);
  for (uint32_t start : scratch.starts) {
    const char* name = names.at(start);
    // Eight bytes at a time while both lie inside the names (a shorter name's end differs from
    // the first name's byte there, so no word is compared past the end of both).
    size_t same = 0;
    while (same + 8 <= common && start + same + 8 <= names.size() &&
           std::memcmp(name + same, first + same, 8) == 0) {
      same += 8;
    }
    while (same < common && name[same] == first[same]) ++same;
    common = same;
  }
  return common;
}

// The eight bytes at `name` as a number that orders as they do, the bytes from its NUL on as
// zeros (as strcmp has its NUL there).
uint64_t NumberAt(const char* name) {
  uint64_t word = 0;
  std::memcpy(&word, name, sizeof word);
  constexpr uint64_t kOnes = 0x0101010101010101u;
  const uint64_t zeros = (word - kOnes) & ~word & (kOnes << 7);  // exact up to the first NUL
  const uint64_t first_zero = zeros & (~zeros + 1);
  word &= (first_zero >> 7) - 1;  // all of it where there is no NUL
  static_assert(std::endian::native == std::endian::little);
  return __builtin_bswap64(word);
}

// The name that `keyed` numbers, from `offset` on.
const char* KeyedName(const ReaderScratch& scratch, unsigned __int128 keyed, size_t offset) {
  return scratch.names.at(scratch.starts[static_cast<uint32_t>(keyed)] + offset);
}

// How many bytes from `offset` on the names keyed[begin, end) all begin with alike (no two
// names are the same, so none is compared past its NUL but by the eight bytes that the
// buffer has past its names).
size_t CommonAfter(const ReaderScratch& scratch, size_t begin, size_t end, size_t offset) {
  const char* first = KeyedName(scratch, scratch.keyed[begin], offset);
  size_t common = SIZE_MAX;
  for (size_t i = begin + 1; i < end; ++i) {
    const char* name = KeyedName(scratch, scratch.keyed[i], offset);
    size_t same = 0;
    while (same + 8 <= common && std::memcmp(name + same, first + same, 8) == 0) same += 8;
    while (same < common && name[same] == first[same]) ++same;
    common = same;
  }
  return common;
}

// Sorts the names keyed[begin, end), alike in their first `offset` bytes, in byte order: on
// their next eight bytes as numbers above their indices, then those alike in these and longer
// on what follows the bytes they all share.
void SortKeyed(ReaderScratch& scratch, size_t begin, size_t end, size_t offset) {
  std::vector<unsigned __int128>& keyed = scratch.keyed;
  for (size_t i = begin; i < end; ++i) {
    keyed[i] = static_cast<unsigned __int128>(NumberAt(KeyedName(scratch, keyed[i], offset)))
                   << 64 |
               static_cast<uint32_t>(keyed[i]);
  }
  std::sort(keyed.begin() + static_cast<ptrdiff_t>(begin),
            keyed.begin() + static_cast<ptrdiff_t>(end));
  for (size_t run = begin; run < end;) {
    const auto bytes = static_cast<uint64_t>(keyed[run] >> 64);
    size_t next = run + 1;
    while (next < end && static_cast<uint64_t>(keyed[next] >> 64) == bytes) ++next;
    if (next - run > 1 && (bytes & 0xFF) != 0) {
      SortKeyed(scratch, run, next, offset + 8 + CommonAfter(scratch, run, next, offset + 8));
    }
    run = next;
  }
}

// Keeps the names of `scratch` that come first in byte order, `count` of them, in the order
// they were read.
void KeepFirst(ReaderScratch& scratch, size_t count) {
  std::vector<uint32_t>& starts = scratch.starts;
  if (starts.size() <= count) return;
  auto name_at = [&](uint32_t start) { return std::string_view(scratch.names.at(start)); };
  std::vector<uint32_t>& order = scratch.order;
  order.resize(starts.size());
  std::iota(order.begin(), order.end(), 0);
  std::nth_element(
      order.begin(), order.begin() + static_cast<ptrdiff_t>(count), order.end(),
      [&](uint32_t a, uint32_t b) { return NameBefore(scratch, starts[a], starts[b]); });
  order.resize(count);
  std::sort(order.begin(), order.end());
  NameBuffer kept;
  for (size_t i = 0; i < count; ++i) {
    std::string_view name = name_at(starts[order[i]]);
    starts[i] = static_cast<uint32_t>(kept.size());
    kept.Append(name);
  }
  starts.resize(count);
  scratch.names.swap(kept);
}

}  // namespace

// One pass of getdents over the directory: every name but "." and ".." into the scratch, and
// of a directory too large for a listing the first in byte order, in bounded memory.
DriveStatus ListingRead::ReadNames(ReaderScratch& scratch, const std::function<bool()>& go_on,
                                   bool* called_off) {
  scratch.names.clear();
  scratch.starts.clear();
  for (;;) {
    ssize_t got = Retried([&] {
      return root_.calls.ReadEntries(fd_.get(), scratch.records.get(), ReaderScratch::kRecordBytes);
    });
    if (got < 0) {
      int error = errno;
      Fail(error, "getdents64", relative_path_);
      return HostFailure(error);
    }
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* record = reinterpret_cast<const struct dirent64*>(scratch.records.get() + at);
      at += record->d_reclen;
      const std::string_view name(record->d_name, NameLength(*record));
      if (name.size() <= 2 && (name == "." || name == ".." || name.empty())) continue;
      if (scratch.names.size() + name.size() >= kMostNameBytes) {
        Fail(ENOMEM, "getdents64", relative_path_);
        return DriveStatus::Critical(critical_error::kGeneralFailure);  // beyond all memory
      }
      scratch.starts.push_back(static_cast<uint32_t>(scratch.names.size()));
      scratch.names.Append(name);
    }
    if (scratch.starts.size() >= 2 * root_.most_entries) KeepFirst(scratch, root_.most_entries);
    scratch.Account();
    if (!go_on()) {
      *called_off = true;
      return DriveStatus::Ok();
    }
  }
  KeepFirst(scratch, root_.most_entries);
  return DriveStatus::Ok();
}

// The entries in byte order of their host names, each with its DOS name as a template; the
// listing's names buffer is made once, of the size it needs.
void ListingRead::Name(ReaderScratch& scratch) {
  size_t count = scratch.starts.size();
  // The name read `index`th, which ends where the next one starts.
  auto name_read = [&](uint32_t index) {
    const uint32_t start = scratch.starts[index];
    const size_t end = index + 1 < count ? scratch.starts[index + 1] : scratch.names.size();
    return std::string_view(scratch.names.at(start), end - start - 1);
  };
  // The sort reads eight bytes at once: the buffer ends in eight zeros past its names.
  scratch.names.ZeroAfter(8);
  std::vector<unsigned __int128>& keyed = scratch.keyed;
  keyed.resize(count);
  for (uint32_t i = 0; i < count; ++i) keyed[i] = i;
  SortKeyed(scratch, 0, count, CommonStart(scratch));
  scratch.order.resize(count);
  for (size_t i = 0; i < count; ++i) scratch.order[i] = static_cast<uint32_t>(keyed[i]);
  scratch.sorted.resize(count);
  for (size_t i = 0; i < count; ++i) scratch.sorted[i] = name_read(scratch.order[i]);
  scratch.templates.resize(count);
  scratch.spellings.resize(count);
  scratch.namer.Assign(scratch.sorted, scratch.templates, scratch.spellings);
  scratch.Account();
  // How each host name is had once the listing is finished; meanwhile every one is read where
  // the scratch read it, in the read's copy of the names.
  std::vector<HostEntry>& entries = listing_->entries;
  entries.reserve(count);
  offsets_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    HostEntry& entry = entries.emplace_back();
    entry.name_template = scratch.templates[i];
    switch (scratch.spellings[i]) {
      case Spelling::kAsDos: entry.attributes = HostEntry::kNameAsDos; break;
      case Spelling::kAsLowerDos: entry.attributes = HostEntry::kNameAsLowerDos; break;
      case Spelling::kOther: entry.attributes = HostEntry::kNameHeld; break;
    }
    offsets_[i] = scratch.starts[scratch.order[i]];
  }
  // The read keeps a copy of the names, of their size, and the scratch its buffer for the
  // next read; a buffer that the scratch lets go anyway is handed to the read.
  if (count > ReaderScratch::kKeptEntries) {
    names_.swap(scratch.names);
  } else {
    names_.CopyOf(scratch.names);
  }
  scratch.Account();
}

// The host name of entry `index` while the listing is read, when every name is at hand.
const char* ListingRead::HostNameAt(size_t index) const {
  return names_.at(offsets_[index]);
}

// Attributes, time and size from the entry's own statx.
void ListingRead::Describe(const struct statx& st, const char* host_name, HostEntry& entry) const {
  uint8_t attributes = 0;
  entry.value = 0;
  if (S_ISREG(st.stx_mode)) {
    attributes |= attr::kArchive;
    entry.value = st.stx_size > kLargestSize ? kLargestSize : static_cast<uint32_t>(st.stx_size);
  } else if (S_ISDIR(st.stx_mode)) {
    attributes |= attr::kDirectory;
    if (!OnFolderMount(st, host_name)) attributes |= attr::kSystem;  // a mount point
  } else {
    attributes |= attr::kSystem;  // links, devices, pipes, sockets
  }
  if (IsHidden(host_name)) attributes |= attr::kHidden;
  if ((st.stx_mode & S_IWUSR) == 0 && !S_ISLNK(st.stx_mode)) attributes |= attr::kReadOnly;
  entry.attributes = attributes | (entry.attributes & HostEntry::kNameBits);
}

// Whether the subdirectory `host_name` of this one, of statx `st`, is on the folder's mount.
bool ListingRead::OnFolderMount(const struct statx& st, const char* host_name) const {
  std::string relative;
  if (root_.mounts.NeedsPath(st)) {
    relative = relative_path_.empty() ? std::string(host_name) : relative_path_ + "/" + host_name;
  }
  return root_.mounts.OnFolderMount(st, relative);
}

bool ListingRead::Stat(size_t begin, size_t end, ReaderScratch& scratch,
                       const std::function<bool()>& go_on) {
  std::vector<HostEntry>& entries = listing_->entries;
  // Counted once for the range, not on every entry: the count is shared by every thread.
  auto count = [&](size_t stated) { root_.stats.fetch_add(stated, std::memory_order_relaxed); };
  for (size_t i = begin, check = begin + kEntriesPerCheck - 1; i < end; ++i) {
    if (i == check) {
      check += kEntriesPerCheck;
      if (!go_on()) {
        count(i - begin);
        return false;
      }
    }
    HostEntry& entry = entries[i];
    struct statx st;  // written whole by a statx that succeeds, read only then
    const char* name = HostNameAt(i);
    if (Retried([&] {
          return root_.calls.StatAt(fd_.get(), name, kEntryStatFlags, kStatMask, &st);
        }) == 0) {
      Describe(st, name, entry);
      entry.stamp = scratch.packer.Pack(st.stx_mtime.tv_sec);
    } else if (errno == ENOENT) {
      entry.attributes = kVanished | (entry.attributes & HostEntry::kNameBits);
    } else {
      // What the entry is cannot be told: reading it is a critical error, as a bad sector is.
      entry.value = static_cast<uint32_t>(errno);
      entry.attributes = HostEntry::kStatFailed | (entry.attributes & HostEntry::kNameBits);
    }
  }
  count(end - begin);
  return true;
}

void NameBuffer::Grow(size_t needed) {
  constexpr size_t kFirstBytes = 4096;
  size_t grown = std::max({needed, capacity_ + capacity_ / 4, kFirstBytes});
  void* moved = std::realloc(data_, grown);
  if (moved == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(moved);
  capacity_ = grown;
}

void NameBuffer::ZeroAfter(size_t count) {
  if (size_ + count > capacity_) {
    void* moved = std::realloc(data_, size_ + count);
    if (moved == nullptr) throw std::bad_alloc();
    data_ = static_cast<char*>(moved);
    capacity_ = size_ + count;
  }
  std::memset(data_ + size_, 0, count);
}

void NameBuffer::CopyOf(const NameBuffer& other) {
  if (other.size_ > capacity_) {
    void* made = std::malloc(other.size_);
    if (made == nullptr) throw std::bad_alloc();
    std::free(data_);
    data_ = static_cast<char*>(made);
    capacity_ = other.size_;
  }
  if (other.size_ > 0) std::memcpy(data_, other.data_, other.size_);
  size_ = other.size_;
}

void ReaderScratch::Account() {
  charge.Set(kRecordBytes + names.capacity() + starts.capacity() * sizeof(uint32_t) +
             order.capacity() * sizeof(uint32_t) + keyed.capacity() * sizeof(keyed[0]) +
             sorted.capacity() * sizeof(std::string_view) +
             templates.capacity() * sizeof(NameTemplate) + spellings.capacity() * sizeof(Spelling) +
             namer.Bytes());
}

void ReaderScratch::Trim() {
  // What a directory of a few thousand entries needs is kept; beyond that it goes.
  if (starts.capacity() > kKeptEntries) {
    names = {};
    starts = {};
    order = {};
    keyed = {};
    sorted = {};
    templates = {};
    spellings = {};
    namer = DosNamer();
  }
  Account();
}

ChargedListing ListingRead::Finish() {
  // The entries gone are dropped, those that could not be stat'ed are failures of the
  // listing, and only the host names that are not regular files' are kept.
  std::vector<HostEntry>& entries = listing_->entries;
  std::string names;
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    HostEntry& entry = entries[i];
    if (entry.dos_attributes() == kVanished) continue;
    if (entry.failed()) {
      const char* name = HostNameAt(i);
      Fail(static_cast<int>(entry.value), "statx",
           relative_path_.empty() ? name : relative_path_ + "/" + name);
    }
    if ((entry.attributes & HostEntry::kNameBits) == HostEntry::kNameHeld) {
      if ((entry.attributes & attr::kArchive) != 0 && !entry.failed()) {
        entry.attributes |= HostEntry::kNameNotHeld;
      } else {
        listing_->held_names.emplace_back(static_cast<uint32_t>(kept),
                                          static_cast<uint32_t>(names.size()));
        names.append(HostNameAt(i));
        names += '\0';
      }
    }
    if (kept != i) entries[kept] = entry;
    ++kept;
  }
  entries.resize(kept);
  names.shrink_to_fit();
  listing_->names.swap(names);
  offsets_ = {};
  names_ = {};
  fd_.Reset();
  charge_.Set(0);
  return ChargedListing(std::move(listing_), root_.budget);
}

ChargedListing ListingRead::ReadWhole(ReaderScratch& scratch, const std::function<bool()>& go_on) {
  if (!Start(scratch, go_on) || !Stat(0, size(), scratch, go_on)) return {};
  return Finish();
}

}  // namespace pc
