// One host directory read into a listing: confined opening, one getdents pass, sorting and
// naming, and the stat'ing of its entries.
#include "pc/host/listing_read.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <string_view>

#include "pc/ascii_case.h"

namespace pc {
namespace {

constexpr unsigned kStatMask = STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_SIZE | STATX_MNT_ID;
// Entries never taken for a link's target, and never a reason to mount anything.
constexpr int kEntryStatFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
// How many entries go by between two calls of `go_on`.
constexpr size_t kEntriesPerCheck = 64;
// Marks an entry gone since its name was read.
constexpr uint8_t kVanished = 0xFF;
constexpr uint32_t kLargestSize = 0xFFFFFFFFu;
// The names of one directory take at most this much (their offsets are 32-bit).
constexpr size_t kMostNameBytes = size_t{1} << 31;

constexpr uint8_t kDirectoryType = DT_DIR;
constexpr uint8_t kRegularType = DT_REG;

// Whether `text` is `upper` with its letters in lower case.
bool IsLowerCaseOf(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != AsciiLower(upper[i])) return false;
  }
  return true;
}

bool IsHidden(std::string_view host_name) {
  return !host_name.empty() && host_name[0] == '.';
}

// What a failed opening means: a directory that cannot be reached lists only its dots; the
// host's own failures (I/O, no descriptors or memory left) are critical errors, as a disk's.
DriveStatus OpeningFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case EACCES:
    case EPERM:
    case EXDEV:
    case ENAMETOOLONG: return DriveStatus::Ok();
    case EIO: return DriveStatus::Critical(critical_error::kDataError);
    default: return DriveStatus::Critical(critical_error::kGeneralFailure);
  }
}

DriveStatus ReadingFailure(int error) {
  return DriveStatus::Critical(error == EIO ? critical_error::kDataError
                                            : critical_error::kGeneralFailure);
}

int StatOpen(const HostFolderRoot& root, int fd, struct statx* st) {
  return root.calls.StatAt(fd, "", AT_EMPTY_PATH, kStatMask, st);
}

}  // namespace

OpenedDirectory OpenFolderDirectory(const HostFolderRoot& root,
                                    const std::vector<std::string>& path, DosTimePacker& packer) {
  OpenedDirectory out;
  if (path.empty()) {
    // The root afresh: a descriptor of its own, with its own reading position.
    out.fd = UniqueFd(root.calls.OpenAt(root.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!out.fd.ok()) out.status = ReadingFailure(errno);
    return out;
  }
  UniqueFd current;
  int at = root.fd;
  struct statx here {
  }, above{};
  bool above_known = false;
  std::string relative;
  for (size_t i = 0; i < path.size(); ++i) {
    bool last = i + 1 == path.size();
    if (last) {
      above_known = i > 0 || StatOpen(root, root.fd, &above) == 0;
      if (i > 0) above = here;
    }
    int flags = (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd next(root.calls.OpenAt(at, path[i].c_str(), flags));
    if (!next.ok()) {
      int error = errno;
      if (last && error == EACCES) {
        // There but unreadable: its time comes from its parent's listing of it.
        struct statx itself {};
        if (root.calls.StatAt(at, path[i].c_str(), kEntryStatFlags, kStatMask, &itself) == 0) {
          out.dot = packer.Pack(itself.stx_mtime.tv_sec);
        }
        if (above_known) out.dot_dot = packer.Pack(above.stx_mtime.tv_sec);
      }
      out.status = OpeningFailure(error);
      return out;
    }
    if (i > 0) relative += '/';
    relative += path[i];
    if (StatOpen(root, next.get(), &here) != 0 || !S_ISDIR(here.stx_mode) ||
        !root.mounts.OnFolderMount(here, relative)) {
      return out;  // not a directory of the folder's own mount (any longer)
    }
    current = std::move(next);
    at = current.get();
  }
  out.fd = std::move(current);
  out.dot = packer.Pack(here.stx_mtime.tv_sec);
  if (above_known) out.dot_dot = packer.Pack(above.stx_mtime.tv_sec);
  return out;
}

ListingRead::ListingRead(const HostFolderRoot& root, const DirectoryTable& table, DirectoryId dir)
    : root_(root), path_(table.PathOf(dir)), listing_(std::make_unique<HostListing>()) {
  for (size_t i = 0; i < path_.size(); ++i) relative_path_ += (i > 0 ? "/" : "") + path_[i];
  listing_->dir = dir;
  listing_->parent = table.ParentOf(dir);
  listing_->has_dots = !path_.empty();  // "." and ".." in every directory but the root
}

bool ListingRead::Start(ReaderScratch& scratch, const std::function<bool()>& go_on) {
  root_.reads.fetch_add(1, std::memory_order_relaxed);
  OpenedDirectory opened = OpenFolderDirectory(root_, path_, scratch.packer);
  listing_->dot_stamp = opened.dot;
  listing_->dot_dot_stamp = opened.dot_dot;
  listing_->status = opened.status;
  if (!opened.fd.ok()) return true;  // nothing to read
  fd_ = std::move(opened.fd);
  bool called_off = false;
  listing_->status = ReadNames(scratch, go_on, &called_off);
  if (!called_off && listing_->status.ok()) Name(scratch);
  scratch.Trim();
  return !called_off;
}

// One pass of getdents over the directory: every name but "." and ".." into the scratch.
DriveStatus ListingRead::ReadNames(ReaderScratch& scratch, const std::function<bool()>& go_on,
                                   bool* called_off) {
  scratch.names.clear();
  scratch.starts.clear();
  scratch.types.clear();
  for (;;) {
    ssize_t got =
        root_.calls.ReadEntries(fd_.get(), scratch.records.get(), ReaderScratch::kRecordBytes);
    if (got < 0) return ReadingFailure(errno);
    if (got == 0) return DriveStatus::Ok();
    for (ssize_t at = 0; at < got;) {
      const auto* record = reinterpret_cast<const struct dirent64*>(scratch.records.get() + at);
      at += record->d_reclen;
      std::string_view name(record->d_name);
      if (name == "." || name == ".." || name.empty()) continue;
      if (scratch.names.size() + name.size() >= kMostNameBytes) {
        return DriveStatus::Critical(critical_error::kGeneralFailure);  // beyond all memory
      }
      scratch.starts.push_back(static_cast<uint32_t>(scratch.names.size()));
      scratch.types.push_back(record->d_type);
      scratch.names.append(name);
      scratch.names += '\0';
    }
    if (!go_on()) {
      *called_off = true;
      return DriveStatus::Ok();
    }
  }
}

// The entries in byte order of their host names, each with its DOS name as a template; the
// listing's names buffer is made once, of the size it needs.
void ListingRead::Name(ReaderScratch& scratch) {
  size_t count = scratch.starts.size();
  auto name_at = [&](uint32_t start) { return std::string_view(scratch.names.c_str() + start); };
  scratch.order.resize(count);
  std::iota(scratch.order.begin(), scratch.order.end(), 0);
  std::sort(scratch.order.begin(), scratch.order.end(), [&](uint32_t a, uint32_t b) {
    return name_at(scratch.starts[a]) < name_at(scratch.starts[b]);
  });
  scratch.sorted.resize(count);
  for (size_t i = 0; i < count; ++i) scratch.sorted[i] = name_at(scratch.starts[scratch.order[i]]);
  scratch.templates.resize(count);
  scratch.namer.Assign(scratch.sorted, scratch.templates);
  // A host name spelt as its DOS name (as it stands or in lower case) is not kept.
  std::vector<HostEntry>& entries = listing_->entries;
  entries.resize(count);
  types_.resize(count);
  size_t kept = 0;
  std::string dos_name;
  for (size_t i = 0; i < count; ++i) {
    HostEntry& entry = entries[i];
    entry.name_template = scratch.templates[i];
    types_[i] = scratch.types[scratch.order[i]];
    std::string_view host_name = scratch.sorted[i];
    NameOfTemplate(entry.name_template, dos_name);
    if (host_name == dos_name) {
      entry.host_name = HostEntry::kAsDosName;
    } else if (IsLowerCaseOf(host_name, dos_name)) {
      entry.host_name = HostEntry::kAsLowerDosName;
    } else {
      entry.host_name = 0;
      kept += host_name.size() + 1;
    }
  }
  std::string& names = listing_->names;
  names.reserve(kept);
  for (size_t i = 0; i < count; ++i) {
    if (entries[i].host_name != 0) continue;
    entries[i].host_name = static_cast<uint32_t>(names.size());
    names.append(scratch.sorted[i]);
    names += '\0';
  }
}

// Attributes, time and size from the entry's own statx.
void ListingRead::Describe(const struct statx& st, const char* host_name, HostEntry& entry) const {
  uint8_t attributes = 0;
  entry.value = 0;
  if (S_ISDIR(st.stx_mode)) {
    attributes |= attr::kDirectory;
    std::string relative;
    if (root_.mounts.NeedsPath(st)) {
      relative = relative_path_.empty() ? std::string(host_name) : relative_path_ + "/" + host_name;
    }
    if (!root_.mounts.OnFolderMount(st, relative)) attributes |= attr::kSystem;  // a mount point
  } else if (S_ISREG(st.stx_mode)) {
    attributes |= attr::kArchive;
    entry.value = st.stx_size > kLargestSize ? kLargestSize : static_cast<uint32_t>(st.stx_size);
  } else {
    attributes |= attr::kSystem;  // links, devices, pipes, sockets
  }
  if (IsHidden(host_name)) attributes |= attr::kHidden;
  if ((st.stx_mode & S_IWUSR) == 0 && !S_ISLNK(st.stx_mode)) attributes |= attr::kReadOnly;
  entry.attributes = attributes;
}

bool ListingRead::Stat(size_t begin, size_t end, ReaderScratch& scratch,
                       const std::function<bool()>& go_on) {
  std::vector<HostEntry>& entries = listing_->entries;
  std::string spare;
  for (size_t i = begin; i < end; ++i) {
    if ((i - begin) % kEntriesPerCheck == kEntriesPerCheck - 1 && !go_on()) return false;
    HostEntry& entry = entries[i];
    struct statx st {};
    root_.stats.fetch_add(1, std::memory_order_relaxed);
    const char* name = listing_->HostName(entry, spare);
    if (root_.calls.StatAt(fd_.get(), name, kEntryStatFlags, kStatMask, &st) == 0) {
      Describe(st, name, entry);
      entry.stamp = scratch.packer.Pack(st.stx_mtime.tv_sec);
    } else if (errno == ENOENT) {
      entry.attributes = kVanished;
    } else {
      // It cannot be stat'ed: what the directory said of its type is all there is.
      uint8_t type = types_[i];
      entry.attributes = type == kDirectoryType ? attr::kDirectory
                         : type == kRegularType ? attr::kArchive
                                                : attr::kSystem;
      if (IsHidden(name)) entry.attributes |= attr::kHidden;
      entry.stamp = kFirstDosStamp;
      entry.value = 0;
    }
  }
  return true;
}

void ReaderScratch::Trim() {
  // What a directory of a few thousand entries needs is kept; beyond that it goes.
  constexpr size_t kKeptEntries = 4096;
  if (starts.capacity() <= kKeptEntries) return;
  names = {};
  starts = {};
  types = {};
  order = {};
  sorted = {};
  templates = {};
  namer = DosNamer();
  malloc_trim(0);  // and the pages they took go back to the system
}

std::unique_ptr<HostListing> ListingRead::Finish(DirectoryTable& table) {
  std::vector<HostEntry>& entries = listing_->entries;
  entries.erase(
      std::remove_if(entries.begin(), entries.end(),
                     [](const HostEntry& entry) { return entry.attributes == kVanished; }),
      entries.end());
  types_ = {};
  fd_.Reset();
  std::string spare;
  for (HostEntry& entry : entries) {
    if (entry.enterable())
      entry.value = table.IdOf(listing_->dir, listing_->HostName(entry, spare));
  }
  return std::move(listing_);
}

std::unique_ptr<HostListing> ListingRead::ReadWhole(ReaderScratch& scratch, DirectoryTable& table,
                                                    const std::function<bool()>& go_on) {
  if (!Start(scratch, go_on) || !Stat(0, size(), scratch, go_on)) return nullptr;
  return Finish(table);
}

}  // namespace pc
