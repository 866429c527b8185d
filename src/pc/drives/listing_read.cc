// One host directory read into a listing: confined opening, one getdents pass, sorting and
// naming, and the stat'ing of its entries.
#include "pc/drives/listing_read.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <string_view>

#include "pc/drives/host_names.h"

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

constexpr uint8_t kDirectoryType = DT_DIR;
constexpr uint8_t kRegularType = DT_REG;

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
                                    const std::vector<std::string>& path, bool path_only,
                                    DosTimePacker& packer) {
  OpenedDirectory out;
  int access = path_only ? O_PATH : O_RDONLY;
  if (path.empty()) {
    // The root afresh: a descriptor of its own, with its own reading position.
    out.fd = UniqueFd(root.calls.OpenAt(root.fd, ".", access | O_DIRECTORY | O_CLOEXEC));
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
    int flags = (last ? access : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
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

ListingRead::ListingRead(const HostFolderRoot& root, DirectoryId dir, DirectoryId parent,
                         std::vector<std::string> path)
    : root_(root), path_(std::move(path)), listing_(std::make_unique<HostListing>()) {
  for (size_t i = 0; i < path_.size(); ++i) relative_path_ += (i > 0 ? "/" : "") + path_[i];
  listing_->dir = dir;
  listing_->parent = parent;
  listing_->has_dots = !path_.empty();  // "." and ".." in every directory but the root
}

bool ListingRead::Start(ReaderScratch& scratch, const std::function<bool()>& go_on) {
  root_.reads.fetch_add(1, std::memory_order_relaxed);
  OpenedDirectory opened = OpenFolderDirectory(root_, path_, false, scratch.packer);
  listing_->dot_stamp = opened.dot;
  listing_->dot_dot_stamp = opened.dot_dot;
  listing_->status = opened.status;
  if (!opened.fd.ok()) return true;  // nothing to read
  fd_ = std::move(opened.fd);
  std::vector<uint32_t> starts;
  bool called_off = false;
  listing_->status = ReadNames(std::span<char>(scratch.records.get(), ReaderScratch::kRecordBytes),
                               starts, go_on, &called_off);
  if (called_off) return false;
  if (!listing_->status.ok()) {
    listing_->names.clear();
    return true;
  }
  Name(starts);
  return true;
}

// One pass of getdents over the directory: every name but "." and ".." into the names buffer.
DriveStatus ListingRead::ReadNames(std::span<char> buffer, std::vector<uint32_t>& starts,
                                   const std::function<bool()>& go_on, bool* called_off) {
  std::vector<uint8_t> types;
  std::string& names = listing_->names;
  for (;;) {
    ssize_t got = root_.calls.ReadEntries(fd_.get(), buffer.data(), buffer.size());
    if (got < 0) return ReadingFailure(errno);
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* record = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
      at += record->d_reclen;
      std::string_view name(record->d_name);
      if (name == "." || name == ".." || name.empty()) continue;
      starts.push_back(static_cast<uint32_t>(names.size()));
      types.push_back(record->d_type);
      names.append(name);
      names += '\0';
    }
    if (!go_on()) {
      *called_off = true;
      return DriveStatus::Ok();
    }
  }
  types_ = std::move(types);
  return DriveStatus::Ok();
}

// Byte order of the host names, and the DOS name of each as a template.
void ListingRead::Name(const std::vector<uint32_t>& starts) {
  const std::string& names = listing_->names;
  auto name_at = [&](uint32_t start) { return std::string_view(names.c_str() + start); };
  std::vector<uint32_t> order(starts.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return name_at(starts[a]) < name_at(starts[b]); });
  std::vector<std::string_view> sorted(order.size());
  std::vector<uint8_t> types(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    sorted[i] = name_at(starts[order[i]]);
    types[i] = types_[order[i]];
  }
  std::vector<std::string> dos_names = AssignDosNames(sorted);
  std::vector<HostEntry>& entries = listing_->entries;
  entries.resize(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    entries[i].name_template = TemplateOfName(dos_names[i]);
    entries[i].host_name = starts[order[i]];
  }
  types_ = std::move(types);
}

// Attributes, time and size from the entry's own statx.
void ListingRead::Describe(const struct statx& st, HostEntry& entry) const {
  std::string_view host_name = listing_->HostName(entry);
  uint8_t attributes = 0;
  entry.size = 0;
  if (S_ISDIR(st.stx_mode)) {
    attributes |= attr::kDirectory;
    std::string relative;
    if (root_.mounts.NeedsPath(st)) {
      relative = relative_path_.empty() ? std::string(host_name)
                                        : relative_path_ + "/" + std::string(host_name);
    }
    if (!root_.mounts.OnFolderMount(st, relative)) attributes |= attr::kSystem;  // a mount point
  } else if (S_ISREG(st.stx_mode)) {
    attributes |= attr::kArchive;
    entry.size = st.stx_size > kLargestSize ? kLargestSize : static_cast<uint32_t>(st.stx_size);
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
  for (size_t i = begin; i < end; ++i) {
    if ((i - begin) % kEntriesPerCheck == kEntriesPerCheck - 1 && !go_on()) return false;
    HostEntry& entry = entries[i];
    struct statx st {};
    root_.stats.fetch_add(1, std::memory_order_relaxed);
    const char* name = listing_->names.c_str() + entry.host_name;
    if (root_.calls.StatAt(fd_.get(), name, kEntryStatFlags, kStatMask, &st) == 0) {
      Describe(st, entry);
      entry.stamp = scratch.packer.Pack(st.stx_mtime.tv_sec);
    } else if (errno == ENOENT) {
      entry.attributes = kVanished;
    } else {
      // It cannot be stat'ed: what the directory said of its type is all there is.
      uint8_t type = types_[i];
      entry.attributes = type == kDirectoryType ? attr::kDirectory
                         : type == kRegularType ? attr::kArchive
                                                : attr::kSystem;
      if (IsHidden(listing_->HostName(entry))) entry.attributes |= attr::kHidden;
      entry.stamp = kFirstDosStamp;
      entry.size = 0;
    }
  }
  return true;
}

std::unique_ptr<HostListing> ListingRead::Finish() {
  std::vector<HostEntry>& entries = listing_->entries;
  entries.erase(
      std::remove_if(entries.begin(), entries.end(),
                     [](const HostEntry& entry) { return entry.attributes == kVanished; }),
      entries.end());
  entries.shrink_to_fit();
  listing_->names.shrink_to_fit();
  types_ = {};
  fd_.Reset();
  return std::move(listing_);
}

std::unique_ptr<HostListing> ListingRead::ReadWhole(ReaderScratch& scratch,
                                                    const std::function<bool()>& go_on) {
  if (!Start(scratch, go_on) || !Stat(0, size(), scratch, go_on)) return nullptr;
  return Finish();
}

}  // namespace pc
