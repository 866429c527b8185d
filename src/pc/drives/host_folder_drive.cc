// A Linux directory as a DOS volume. Every directory is opened from the folder's own descriptor
// with openat, one component at a time and never through a link, so nothing outside the folder
// is ever opened. Listings are read once into a small cache; an entry is stat'ed only when it is
// returned, and the result is kept with the listing.
#include "pc/drives/host_folder_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "pc/drives/host_names.h"
#include "pc/printable_text.h"

namespace pc {
namespace {

constexpr uint16_t kFirstDate = (0 << 9) | (1 << 5) | 1;     // 1 January 1980
constexpr uint16_t kFirstTime = 0;                           // 00:00:00
constexpr uint16_t kLastDate = (127 << 9) | (12 << 5) | 31;  // 31 December 2107
constexpr uint16_t kLastTime = (23 << 11) | (59 << 5) | 29;  // 23:59:58
constexpr uint32_t kLargestSize = 0xFFFFFFFFu;

}  // namespace

/// An owned file descriptor.
class HostFolderDrive::Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

namespace {

// The DOS time and date of a modification time, clamped to what the packed fields hold.
void PackTime(const struct stat& st, uint16_t* time, uint16_t* date) {
  time_t seconds = st.st_mtim.tv_sec;
  struct tm local {};
  bool converted = localtime_r(&seconds, &local) != nullptr;
  long year = converted ? local.tm_year + 1900L : (seconds < 0 ? 0 : 9999);
  if (year < 1980) {
    *time = kFirstTime;
    *date = kFirstDate;
  } else if (year > 2107) {
    *time = kLastTime;
    *date = kLastDate;
  } else {
    int second = std::min(local.tm_sec, 59);  // a leap second shows as :58
    *time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2));
    *date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  }
}

bool IsHidden(const std::string& host_name) {
  return !host_name.empty() && host_name[0] == '.';
}

}  // namespace

bool IsRemoteFileSystem(int64_t statfs_type) {
  switch (static_cast<uint32_t>(statfs_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFE534D42:  // SMB2
    case 0xFF534D42:  // CIFS
    case 0x01021997:  // 9P (V9FS)
    case 0x65735546:  // FUSE (sshfs and the like)
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x00C36400:  // Ceph
    case 0x73757245:  // CODA
    case 0x564C:      // NCP
    case 0x0BD00BD0:  // Lustre
      return true;
    default:
      return false;
  }
}

/// One entry of a listing.
struct HostFolderDrive::Entry {
  std::string host_name;
  std::string dos_name;
  unsigned char type = DT_UNKNOWN;  // from the listing itself
  bool described = false;           // `info` is filled (from one stat)
  DirEntry info;
};

/// One directory's entries as DOS shows them, in listing order.
struct HostFolderDrive::Listing {
  DirectoryId dir = 0;
  uint64_t last_used = 0;
  Fd fd;                  // the directory, for stat'ing its entries; not valid if unreadable
  bool has_dots = false;  // a subdirectory lists "." and ".." first
  DirEntry dot, dot_dot;
  std::vector<Entry> entries;
};

std::unique_ptr<Drive> OpenHostFolder(const std::string& path, const HostFolderOptions& options,
                                      std::string* error) {
  return HostFolderDrive::Open(path, options, error);
}

std::unique_ptr<HostFolderDrive> HostFolderDrive::Open(const std::string& path,
                                                       const HostFolderOptions& options,
                                                       std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error != nullptr) {
      *error = PrintableText(path) + ": " + reason;  // one line, whatever bytes the path holds
    }
    return nullptr;
  };
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? fail("no such directory") : fail(std::strerror(errno));
  }
  if (!S_ISDIR(st.st_mode)) return fail("not a directory");
  Fd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.ok()) return fail(std::string("cannot be read: ") + std::strerror(errno));
  if (fstat(fd.get(), &st) != 0) return fail(std::strerror(errno));
  bool remote = options.remote;
  struct statfs fs {};
  if (!remote && fstatfs(fd.get(), &fs) == 0) remote = IsRemoteFileSystem(fs.f_type);
  return std::unique_ptr<HostFolderDrive>(
      new HostFolderDrive(fd.Release(), st.st_dev, options.writable, remote));
}

HostFolderDrive::HostFolderDrive(int root_fd, uint64_t root_device, bool writable, bool remote)
    : root_fd_(root_fd), root_device_(root_device), writable_(writable), remote_(remote) {
  directories_.push_back({0, std::string()});
}

HostFolderDrive::~HostFolderDrive() {
  close(root_fd_);
}

DirectoryId HostFolderDrive::IdOf(DirectoryId parent, const std::string& host_name) {
  auto [it, added] = ids_.try_emplace({parent, host_name}, 0);
  if (added) {
    it->second = static_cast<DirectoryId>(directories_.size());
    directories_.push_back({parent, host_name});
  }
  return it->second;
}

// Opens directory `dir` for reading into `target` and its parent (for a subdirectory) into
// `parent`, one component at a time from the root; always from the root, so that a directory
// moved out of the folder since it was cached leads nowhere. A link, a non-directory or a
// directory on another file system on the way ends the walk. When only the last step fails
// (the directory cannot be read), `parent` is still set.
bool HostFolderDrive::OpenDirectory(DirectoryId dir, Fd* target, Fd* parent) {
  std::vector<const std::string*> path;
  for (DirectoryId id = dir; id != Root(); id = directories_[id].parent) {
    path.push_back(&directories_[id].host_name);
  }
  std::reverse(path.begin(), path.end());
  Fd current(dup(root_fd_));
  Fd above;
  if (!current.ok()) return false;
  for (size_t i = 0; i < path.size(); ++i) {
    bool last = i + 1 == path.size();
    int flags = (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    Fd next(openat(current.get(), path[i]->c_str(), flags));
    struct stat st {};
    if (!next.ok() || fstat(next.get(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_dev != root_device_) {
      if (last && !next.ok() && errno == EACCES) *parent = std::move(current);
      return false;
    }
    above = std::move(current);
    current = std::move(next);
  }
  *target = std::move(current);
  *parent = std::move(above);
  return true;
}

// Describes a host entry from its lstat: attributes, time, date and size as DOS shows them.
void HostFolderDrive::Describe(const struct stat& st, Entry& entry) const {
  DirEntry& info = entry.info;
  info.name = entry.dos_name;
  info.attributes = 0;
  info.size = 0;
  info.enterable = false;
  if (S_ISDIR(st.st_mode)) {
    info.attributes |= attr::kDirectory;
    if (st.st_dev == root_device_) {
      info.enterable = true;
    } else {
      info.attributes |= attr::kSystem;  // the volume is one file system
    }
  } else if (S_ISREG(st.st_mode)) {
    info.attributes |= attr::kArchive;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    info.size = size > kLargestSize ? kLargestSize : static_cast<uint32_t>(size);
  } else {
    info.attributes |= attr::kSystem;  // links, devices, pipes, sockets
  }
  if (IsHidden(entry.host_name)) info.attributes |= attr::kHidden;
  if ((st.st_mode & S_IWUSR) == 0 && !S_ISLNK(st.st_mode)) info.attributes |= attr::kReadOnly;
  PackTime(st, &info.time, &info.date);
  entry.described = true;
}

int HostFolderDrive::LstatAt(int dir_fd, const std::string& name, struct stat* st) {
  ++host_stats_;
  return fstatat(dir_fd, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// Fills `entry.info` on first use from one lstat of the entry. Returns false when the entry is
// gone since the listing was read.
bool HostFolderDrive::FillEntry(Listing& listing, Entry& entry) {
  if (!entry.described) {
    struct stat st {};
    int failure = listing.fd.ok() ? LstatAt(listing.fd.get(), entry.host_name, &st) : EBADF;
    if (failure == 0) {
      Describe(st, entry);
    } else if (failure == ENOENT) {
      return false;
    } else {
      // It cannot be stat'ed: what the listing said about its type is all there is.
      DirEntry& info = entry.info;
      info.name = entry.dos_name;
      info.attributes = entry.type == DT_DIR   ? attr::kDirectory
                        : entry.type == DT_REG ? attr::kArchive
                                               : attr::kSystem;
      if (IsHidden(entry.host_name)) info.attributes |= attr::kHidden;
      info.enterable = entry.type == DT_DIR;  // opening it checks its file system
      info.time = kFirstTime;
      info.date = kFirstDate;
      entry.described = true;
    }
  }
  if (entry.info.enterable) entry.info.child = IdOf(listing.dir, entry.host_name);
  return true;
}

std::unique_ptr<HostFolderDrive::Listing> HostFolderDrive::ReadListing(DirectoryId dir) {
  ++host_reads_;
  auto listing = std::make_unique<Listing>();
  listing->dir = dir;
  Fd target, parent;
  bool opened = OpenDirectory(dir, &target, &parent);
  if (dir != Root()) {
    // "." and ".." come first in a subdirectory, also in one that cannot be read.
    listing->has_dots = true;
    struct stat st {};
    listing->dot = {".", attr::kDirectory, kFirstTime, kFirstDate, 0, dir, true};
    if ((opened && fstat(target.get(), &st) == 0) ||
        (!opened && parent.ok() &&
         fstatat(parent.get(), directories_[dir].host_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) ==
             0)) {
      PackTime(st, &listing->dot.time, &listing->dot.date);
    }
    listing->dot_dot = {"..", attr::kDirectory,         kFirstTime, kFirstDate,
                        0,    directories_[dir].parent, true};
    if (parent.ok() && fstat(parent.get(), &st) == 0) {
      PackTime(st, &listing->dot_dot.time, &listing->dot_dot.date);
    }
  }
  if (!opened) return listing;  // an unreadable directory lists nothing

  std::vector<std::pair<std::string, unsigned char>> found;
  int copy = dup(target.get());
  if (DIR* stream = copy >= 0 ? fdopendir(copy) : nullptr) {
    rewinddir(stream);  // a duplicate shares the offset of the last read
    while (const dirent* e = readdir(stream)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") found.emplace_back(std::move(name), e->d_type);
    }
    closedir(stream);
  } else if (copy >= 0) {
    close(copy);
  }
  std::sort(found.begin(), found.end());  // byte order of the host names
  std::vector<std::string> host_names;
  host_names.reserve(found.size());
  for (const auto& [name, type] : found) host_names.push_back(name);
  std::vector<std::string> dos_names = AssignDosNames(host_names);
  listing->entries.resize(found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    Entry& entry = listing->entries[i];
    entry.host_name = std::move(host_names[i]);
    entry.dos_name = std::move(dos_names[i]);
    entry.type = found[i].second;
    if (entry.type == DT_UNKNOWN) {
      // The file system does not give types in its listing: one lstat tells it (and all else).
      struct stat st {};
      if (LstatAt(target.get(), entry.host_name, &st) == 0) Describe(st, entry);
    }
  }
  listing->fd = std::move(target);
  return listing;
}

HostFolderDrive::Listing* HostFolderDrive::GetListing(DirectoryId dir) {
  if (dir >= directories_.size()) return nullptr;
  // Using a directory counts as using its ancestors too, root first: the tree walk comes back
  // to them, so the least recently used listing is never one of the current path's.
  auto touch = [&]() {
    std::vector<DirectoryId> chain;
    for (DirectoryId id = dir;; id = directories_[id].parent) {
      chain.push_back(id);
      if (id == Root()) break;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      for (auto& listing : cache_) {
        if (listing->dir == *it) listing->last_used = ++clock_;
      }
    }
  };
  for (auto& listing : cache_) {
    if (listing->dir == dir) {
      if (listing->last_used != clock_) touch();  // else it is the one in use already
      return listing.get();
    }
  }
  std::unique_ptr<Listing> listing = ReadListing(dir);
  touch();
  if (cache_.size() >= kCachedListings) {
    auto oldest = std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
      return a->last_used < b->last_used;
    });
    cache_.erase(oldest);
  }
  listing->last_used = ++clock_;
  cache_.push_back(std::move(listing));
  return cache_.back().get();
}

void HostFolderDrive::Forget(DirectoryId dir) {
  cache_.erase(std::remove_if(cache_.begin(), cache_.end(),
                              [&](const auto& listing) { return listing->dir == dir; }),
               cache_.end());
}

DriveStatus HostFolderDrive::ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) {
  Listing* listing = GetListing(dir);
  if (listing == nullptr) return DriveStatus::Error(dos_error::kNoMoreFiles);
  uint32_t dots = listing->has_dots ? 2 : 0;
  if (position < dots) {
    entry = position == 0 ? listing->dot : listing->dot_dot;
    ++position;
    return DriveStatus::Ok();
  }
  for (size_t i = position - dots; i < listing->entries.size(); ++i) {
    if (FillEntry(*listing, listing->entries[i])) {
      entry = listing->entries[i].info;
      position = static_cast<uint32_t>(i + 1 + dots);
      return DriveStatus::Ok();
    }
  }
  return DriveStatus::Error(dos_error::kNoMoreFiles);
}

DriveStatus HostFolderDrive::MakeDirectory(DirectoryId parent, const std::string& name) {
  if (!writable_) return DriveStatus::Error(dos_error::kAccessDenied);
  std::string dos_name;
  if (!ShortNameOf(name, &dos_name)) return DriveStatus::Error(dos_error::kPathNotFound);
  Forget(parent);  // a fresh listing: the names as they are now, a descriptor opened just now
  Listing* listing = GetListing(parent);
  if (listing == nullptr) return DriveStatus::Error(dos_error::kPathNotFound);
  if (!listing->fd.ok()) return DriveStatus::Error(dos_error::kAccessDenied);
  for (const Entry& entry : listing->entries) {
    if (entry.dos_name == dos_name) return DriveStatus::Error(dos_error::kAccessDenied);
  }
  int result = mkdirat(listing->fd.get(), dos_name.c_str(), 0777);
  int failure = errno;
  Forget(parent);
  if (result != 0) {
    return DriveStatus::Error(failure == ENOENT ? dos_error::kPathNotFound
                                                : dos_error::kAccessDenied);
  }
  return DriveStatus::Ok();
}

DriveStatus HostFolderDrive::RemoveDirectory(DirectoryId parent, const std::string& name) {
  if (!writable_) return DriveStatus::Error(dos_error::kAccessDenied);
  std::string dos_name = name;
  for (char& c : dos_name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  Forget(parent);  // a fresh listing: the names as they are now, a descriptor opened just now
  Listing* listing = GetListing(parent);
  if (listing == nullptr) return DriveStatus::Error(dos_error::kPathNotFound);
  auto found = std::find_if(listing->entries.begin(), listing->entries.end(),
                            [&](const Entry& entry) { return entry.dos_name == dos_name; });
  if (found == listing->entries.end() || !listing->fd.ok() || !FillEntry(*listing, *found) ||
      (found->info.attributes & attr::kDirectory) == 0) {
    return DriveStatus::Error(dos_error::kPathNotFound);
  }
  if (!found->info.enterable) return DriveStatus::Error(dos_error::kAccessDenied);
  DirectoryId child = found->info.child;
  int result = unlinkat(listing->fd.get(), found->host_name.c_str(), AT_REMOVEDIR);
  int failure = errno;
  Forget(parent);
  Forget(child);
  if (result != 0) {
    return DriveStatus::Error(failure == ENOENT ? dos_error::kPathNotFound
                                                : dos_error::kAccessDenied);
  }
  return DriveStatus::Ok();
}

std::optional<std::string> HostFolderDrive::RealName(DirectoryId parent,
                                                     const std::string& dos_name) {
  Listing* listing = GetListing(parent);
  if (listing == nullptr) return std::nullopt;
  for (const Entry& entry : listing->entries) {
    if (entry.dos_name == dos_name) return entry.host_name;
  }
  return std::nullopt;
}

DriveStatus HostFolderDrive::FreeSpace(DiskSpace& space) {
  struct statvfs figures {};
  if (fstatvfs(root_fd_, &figures) != 0) {
    return DriveStatus::Critical(critical_error::kGeneralFailure);
  }
  uint64_t block = figures.f_frsize != 0 ? figures.f_frsize : figures.f_bsize;
  space = ScaleDiskSpace(block, figures.f_blocks, figures.f_bavail);
  return DriveStatus::Ok();
}

}  // namespace pc
