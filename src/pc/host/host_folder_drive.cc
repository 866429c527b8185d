// A Linux directory as a DOS volume. Every directory is opened from the folder's own descriptor
// with openat, one component at a time and never through a link or onto another mount, so
// nothing outside the folder is ever opened. Each listing is read once, whole (names in one
// pass, every entry stat'ed once), and kept for the run within a budget of memory.
#include "pc/host/host_folder_drive.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "pc/ascii_case.h"
#include "pc/drives/host_names.h"
#include "pc/printable_text.h"

namespace pc {
namespace {

constexpr int kMostReadAheadThreads = 16;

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
    default: return false;
  }
}

int DefaultReadAheadThreads() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return std::clamp(count, 1, kMostReadAheadThreads);
}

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
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.ok()) return fail(std::string("cannot be read: ") + std::strerror(errno));
  std::shared_ptr<HostCalls> calls = options.calls ? options.calls : std::make_shared<HostCalls>();
  struct statx root {};
  unsigned mask = STATX_TYPE | STATX_MODE | STATX_MNT_ID;
  if (calls->StatAt(fd.get(), "", AT_EMPTY_PATH, mask, &root) != 0) {
    return fail(std::strerror(errno));
  }
  // Without mount ids, mount points are found by path in the mount table.
  std::string real_path;
  if ((root.stx_mask & STATX_MNT_ID) == 0) {
    std::error_code failure;
    real_path = std::filesystem::canonical(path, failure).string();
  }
  bool remote = options.remote;
  struct statfs fs {};
  if (!remote && fstatfs(fd.get(), &fs) == 0) remote = IsRemoteFileSystem(fs.f_type);
  return std::unique_ptr<HostFolderDrive>(new HostFolderDrive(
      std::move(fd), std::move(calls), MountCheck(root, real_path), options, remote));
}

HostFolderDrive::HostFolderDrive(UniqueFd root_fd, std::shared_ptr<HostCalls> calls,
                                 MountCheck mounts, const HostFolderOptions& options, bool remote)
    : root_fd_(std::move(root_fd)),
      writable_(options.writable),
      remote_(remote),
      calls_(std::move(calls)),
      root_(*calls_, root_fd_.get(), std::move(mounts)),
      cache_(table_, options.listing_budget, held_bytes_) {
  if (options.read_ahead) {
    int threads = options.threads > 0 ? options.threads : DefaultReadAheadThreads();
    pool_ =
        std::make_unique<ListingPool>(root_, table_, threads, options.listing_budget, held_bytes_);
  }
}

HostFolderDrive::~HostFolderDrive() = default;

std::unique_ptr<HostListing> HostFolderDrive::ReadNow(DirectoryId dir) {
  return ListingRead(root_, table_, dir).ReadWhole(scratch_, table_, [this] {
    Progress();
    return true;
  });
}

HostListing* HostFolderDrive::Listing(DirectoryId dir, DriveStatus* status) {
  if (HostListing* held = cache_.Find(dir)) return held;
  *status = DriveStatus::Error(dos_error::kNoMoreFiles);
  if (!table_.Known(dir)) return nullptr;
  std::unique_ptr<HostListing> listing =
      pool_ ? pool_->Take(dir, [this] { Progress(); }) : ReadNow(dir);
  if (!listing->status.ok()) {
    // Not kept: a retry reads the directory again.
    *status = listing->status;
    return nullptr;
  }
  return cache_.Put(std::move(listing));
}

void HostFolderDrive::Forget(DirectoryId dir) {
  cache_.Forget(dir);
  if (pool_) pool_->Forget(dir);
}

DriveStatus HostFolderDrive::ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) {
  DriveStatus status;
  HostListing* listing = Listing(dir, &status);
  if (listing == nullptr) return status;
  if (position >= listing->positions()) return DriveStatus::Error(dos_error::kNoMoreFiles);
  listing->Describe(position, entry);
  ++position;
  return DriveStatus::Ok();
}

DriveStatus HostFolderDrive::FindEntry(DirectoryId dir, const NameTemplate& name_template,
                                       DirEntry& entry) {
  DriveStatus status;
  HostListing* listing = Listing(dir, &status);
  if (listing == nullptr) {
    return status.dos_error == dos_error::kNoMoreFiles
               ? DriveStatus::Error(dos_error::kFileNotFound)
               : status;
  }
  int64_t index = listing->Find(name_template);
  if (index < 0) return DriveStatus::Error(dos_error::kFileNotFound);
  listing->Describe(static_cast<uint32_t>(index) + (listing->has_dots ? 2 : 0), entry);
  return DriveStatus::Ok();
}

std::optional<std::string> HostFolderDrive::RealName(DirectoryId parent,
                                                     const std::string& dos_name) {
  DriveStatus status;
  HostListing* listing = Listing(parent, &status);
  if (listing == nullptr) return std::nullopt;
  int64_t index = listing->Find(TemplateOfName(dos_name));
  if (index < 0) return std::nullopt;
  const HostEntry& entry = listing->entries[static_cast<size_t>(index)];
  std::string shown;
  NameOfTemplate(entry.name_template, shown);
  if (shown != dos_name) return std::nullopt;
  std::string spare;
  return std::string(listing->HostName(entry, spare));
}

OpenedDirectory HostFolderDrive::OpenForWrite(DirectoryId dir) {
  return OpenFolderDirectory(root_, table_.PathOf(dir), scratch_.packer);
}

DriveStatus HostFolderDrive::MakeDirectory(DirectoryId parent, const std::string& name) {
  if (!writable_) return DriveStatus::Error(dos_error::kAccessDenied);
  std::string dos_name;
  if (!ShortNameOf(name, &dos_name)) return DriveStatus::Error(dos_error::kPathNotFound);
  Forget(parent);  // a fresh listing: the names as they are now
  DriveStatus status;
  HostListing* listing = Listing(parent, &status);
  if (listing == nullptr) {
    return status.critical >= 0 ? status : DriveStatus::Error(dos_error::kPathNotFound);
  }
  if (listing->Find(TemplateOfName(dos_name)) >= 0) {
    return DriveStatus::Error(dos_error::kAccessDenied);
  }
  OpenedDirectory at = OpenForWrite(parent);
  if (!at.fd.ok()) return DriveStatus::Error(dos_error::kAccessDenied);
  int result = mkdirat(at.fd.get(), dos_name.c_str(), 0777);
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
  const std::string dos_name = AsciiUpper(name);
  Forget(parent);  // a fresh listing: the names as they are now
  DriveStatus status;
  HostListing* listing = Listing(parent, &status);
  if (listing == nullptr) {
    return status.critical >= 0 ? status : DriveStatus::Error(dos_error::kPathNotFound);
  }
  int64_t index = listing->Find(TemplateOfName(dos_name));
  std::string shown;
  if (index >= 0) NameOfTemplate(listing->entries[static_cast<size_t>(index)].name_template, shown);
  if (index < 0 || shown != dos_name) return DriveStatus::Error(dos_error::kPathNotFound);
  const HostEntry& entry = listing->entries[static_cast<size_t>(index)];
  if ((entry.attributes & attr::kDirectory) == 0)
    return DriveStatus::Error(dos_error::kPathNotFound);
  if (!entry.enterable()) return DriveStatus::Error(dos_error::kAccessDenied);
  DirectoryId child = entry.child();
  std::string spare;
  std::string host_name(listing->HostName(entry, spare));
  OpenedDirectory at = OpenForWrite(parent);
  if (!at.fd.ok()) return DriveStatus::Error(dos_error::kPathNotFound);
  int result = unlinkat(at.fd.get(), host_name.c_str(), AT_REMOVEDIR);
  int failure = errno;
  Forget(parent);
  Forget(child);
  if (result != 0) {
    return DriveStatus::Error(failure == ENOENT ? dos_error::kPathNotFound
                                                : dos_error::kAccessDenied);
  }
  return DriveStatus::Ok();
}

DriveStatus HostFolderDrive::FreeSpace(DiskSpace& space) {
  struct statvfs figures {};
  if (fstatvfs(root_fd_.get(), &figures) != 0) {
    return DriveStatus::Critical(critical_error::kGeneralFailure);
  }
  uint64_t block = figures.f_frsize != 0 ? figures.f_frsize : figures.f_bsize;
  space = ScaleDiskSpace(block, figures.f_blocks, figures.f_bavail);
  return DriveStatus::Ok();
}

}  // namespace pc
