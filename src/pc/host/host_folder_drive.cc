// A Linux directory as a DOS volume. Every directory is opened from the folder's own descriptor
// with openat, one component at a time and never through a link or onto another mount, so
// nothing outside the folder is ever opened. Each listing is read once, whole (names in one
// pass, every entry stat'ed once), and kept for the run within a budget of memory.
#include "pc/host/host_folder_drive.h"

#include <fcntl.h>
#include <malloc.h>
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
#include "pc/host/listing_cache.h"
#include "pc/host/listing_read.h"
#include "pc/host/unique_fd.h"
#include "pc/printable_text.h"

namespace pc {
namespace {

constexpr int kMostProcessors = 16;

/// The drive that `OpenHostFolder` makes.
class HostFolderDrive : public Drive {
 public:
  HostFolderDrive(UniqueFd root_fd, std::shared_ptr<HostCalls> calls, DosStamp root_stamp,
                  MountCheck mounts, const HostFolderOptions& options, bool remote);

  DirectoryId Root() const override { return 0; }
  DriveStatus ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) override;
  DriveStatus FindEntry(DirectoryId dir, const NameTemplate& name_template,
                        DirEntry& entry) override;
  /// The entries of a listing already read; a directory not yet read is read by ReadEntry.
  std::span<const HeldEntry> HeldEntries(DirectoryId dir) override;
  DriveStatus MakeDirectory(DirectoryId parent, const std::string& name) override;
  DriveStatus RemoveDirectory(DirectoryId parent, const std::string& name) override;
  DriveStatus FreeSpace(DiskSpace& space) override;
  /// The host name of the entry that DOS shows as `dos_name` in directory `parent`.
  std::optional<std::string> RealName(DirectoryId parent, const std::string& dos_name) override;
  std::vector<ReadFailure> ReadFailures() const override { return cache_.failures(); }
  bool remote() const override { return remote_; }

  HostReadCounts counts() const { return {root_.reads.load(), root_.stats.load()}; }

 private:
  // The listing of `dir`, or nullptr with the status a read of it gives.
  HostListing* Listing(DirectoryId dir, DriveStatus* status);
  // listing.Held, the memory of the entries it may make charged to `dir`'s listing.
  std::span<const HeldEntry> Held(DirectoryId dir, HostListing& listing);
  // listing.Find, the memory of the name index it may make charged to `dir`'s listing.
  int64_t Find(DirectoryId dir, HostListing& listing, const NameTemplate& name_template);
  // The host name of `entry` of `listing`, read again where the listing does not hold it.
  std::optional<std::string> HostNameOf(const HostListing& listing, const HostEntry& entry);
  // The directory `dir` opened afresh for a write in it.
  OpenedDirectory OpenForWrite(DirectoryId dir);

  UniqueFd root_fd_;
  bool writable_;
  bool remote_;
  std::shared_ptr<HostCalls> calls_;
  HostFolderRoot root_;
  ListingCache cache_;
  DosTimePacker packer_;  // for openings on the drive's own thread
};

// What a read of entry `entry` gives: a critical error for one the host failed to stat.
DriveStatus StatusOf(const HostEntry& entry) {
  if (!entry.failed()) return DriveStatus::Ok();
  return DriveStatus::Critical(entry.value == EIO ? critical_error::kDataError
                                                  : critical_error::kGeneralFailure);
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
    default: return false;
  }
}

namespace {

// Blocks of this size or more are mapped on their own and go back to the system when freed, so
// that a large directory's buffers, freed on a worker's thread, leave no memory behind there.
constexpr int kMappedBlocks = 64 * 1024;

}  // namespace

int DefaultReadAheadThreads() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  // On two processors a second worker keeps both busy: with one, the drive's thread waiting
  // for the worker's listing leaves a processor idle (a tenth longer on 270 x 370).
  if (count == 2) return 2;
  return std::clamp(count, 1, kMostProcessors) - 1;
}

std::optional<HostReadCounts> HostReadCountsOf(const Drive& drive) {
  const auto* host = dynamic_cast<const HostFolderDrive*>(&drive);
  if (host == nullptr) return std::nullopt;
  return host->counts();
}

std::unique_ptr<Drive> OpenHostFolder(const std::string& path, const HostFolderOptions& options,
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
  unsigned mask = STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_MNT_ID;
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
  return std::make_unique<HostFolderDrive>(std::move(fd), std::move(calls),
                                           DosTimePacker().Pack(root.stx_mtime.tv_sec),
                                           MountCheck(root, real_path), options, remote);
}

namespace {

HostFolderDrive::HostFolderDrive(UniqueFd root_fd, std::shared_ptr<HostCalls> calls,
                                 DosStamp root_stamp, MountCheck mounts,
                                 const HostFolderOptions& options, bool remote)
    : root_fd_(std::move(root_fd)),
      writable_(options.writable),
      remote_(remote),
      calls_(std::move(calls)),
      root_(*calls_, root_fd_.get(), root_stamp, std::move(mounts), options.listing_budget,
            options.most_entries),
      cache_(root_,
             !options.read_ahead   ? -1
             : options.threads > 0 ? options.threads
                                   : DefaultReadAheadThreads(),
             [this] { Progress(); }) {
  // The C library would otherwise raise the size for mapping after each large block freed,
  // and keep what large directories took in every worker's arena.
  static const bool kFixed = mallopt(M_MMAP_THRESHOLD, kMappedBlocks) != 0;
  (void)kFixed;
}

HostListing* HostFolderDrive::Listing(DirectoryId dir, DriveStatus* status) {
  return cache_.Get(dir, status);
}

int64_t HostFolderDrive::Find(DirectoryId dir, HostListing& listing,
                              const NameTemplate& name_template) {
  size_t before = listing.Bytes();
  int64_t index = listing.Find(name_template);
  if (listing.Bytes() != before) cache_.Recharge(dir);
  return index;
}

DriveStatus HostFolderDrive::ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) {
  // A search that ran through the held entries of every position reads the end here, the
  // listing left packed away.
  if (HostListing* held = cache_.Held(dir);
      held != nullptr && held->held_whole() && position >= held->Held().size()) {
    return DriveStatus::Error(dos_error::kNoMoreFiles);
  }
  DriveStatus status;
  // A subdirectory's dots are described without its entries, so that a listing packed away
  // with its held entries is left so for them.
  HostListing* listing = position < 2 ? cache_.GetHeld(dir, &status) : Listing(dir, &status);
  if (listing != nullptr && position < 2 && !listing->has_dots) listing = Listing(dir, &status);
  if (listing == nullptr) return status;
  // The search that reads here is answered from the held entries from its next find on, so
  // that those finds make nothing.
  Held(dir, *listing);
  if (position >= listing->positions()) return DriveStatus::Error(dos_error::kNoMoreFiles);
  if (position >= (listing->has_dots ? 2u : 0u)) {
    status = StatusOf(listing->entries[position - (listing->has_dots ? 2 : 0)]);
    if (!status.ok()) return status;  // as a bad sector: the search stops here
  }
  listing->Describe(position, entry);
  ++position;
  return DriveStatus::Ok();
}

std::span<const HeldEntry> HostFolderDrive::HeldEntries(DirectoryId dir) {
  HostListing* listing = cache_.Held(dir);
  if (listing == nullptr) return {};
  return Held(dir, *listing);
}

std::span<const HeldEntry> HostFolderDrive::Held(DirectoryId dir, HostListing& listing) {
  if (listing.held_made()) return listing.Held();
  size_t before = listing.Bytes();
  std::span<const HeldEntry> held = listing.Held();
  if (listing.Bytes() != before) cache_.Recharge(dir);
  return held;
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
  int64_t index = Find(dir, *listing, name_template);
  if (index < 0) return DriveStatus::Error(dos_error::kFileNotFound);
  status = StatusOf(listing->entries[static_cast<size_t>(index)]);
  if (!status.ok()) return status;
  listing->Describe(static_cast<uint32_t>(index) + (listing->has_dots ? 2 : 0), entry);
  return DriveStatus::Ok();
}

std::optional<std::string> HostFolderDrive::HostNameOf(const HostListing& listing,
                                                       const HostEntry& entry) {
  std::string spare;
  if (const char* name = listing.HostName(entry, spare)) return std::string(name);
  // A regular file's: its directory's names read again, and the same DOS name looked up.
  ReaderScratch scratch(root_.budget);
  ListingRead names(root_, listing.dir, listing.parent,
                    DirectoryPlace{cache_.ids().PathOf(listing.dir), kFirstDosStamp});
  if (!names.Start(scratch, [] { return true; })) return std::nullopt;
  ChargedListing again = names.Finish();
  int64_t index = again.listing->Find(entry.name_template);
  if (index < 0) return std::nullopt;
  const char* name =
      again.listing->HostName(again.listing->entries[static_cast<size_t>(index)], spare);
  return name != nullptr ? std::optional<std::string>(name) : std::nullopt;
}

std::optional<std::string> HostFolderDrive::RealName(DirectoryId parent,
                                                     const std::string& dos_name) {
  DriveStatus status;
  HostListing* listing = Listing(parent, &status);
  if (listing == nullptr) return std::nullopt;
  int64_t index = Find(parent, *listing, TemplateOfName(dos_name));
  if (index < 0) return std::nullopt;
  const HostEntry& entry = listing->entries[static_cast<size_t>(index)];
  std::string shown;
  NameOfTemplate(entry.name_template, shown);
  if (shown != dos_name) return std::nullopt;
  return HostNameOf(*listing, entry);
}

OpenedDirectory HostFolderDrive::OpenForWrite(DirectoryId dir) {
  return OpenFolderDirectory(root_, {cache_.ids().PathOf(dir), kFirstDosStamp}, packer_);
}

DriveStatus HostFolderDrive::MakeDirectory(DirectoryId parent, const std::string& name) {
  if (!writable_) return DriveStatus::Error(dos_error::kAccessDenied);
  std::string dos_name;
  if (!ShortNameOf(name, &dos_name)) return DriveStatus::Error(dos_error::kPathNotFound);
  cache_.Forget(parent);  // a fresh listing: the names as they are now
  DriveStatus status;
  HostListing* listing = Listing(parent, &status);
  if (listing == nullptr) {
    return status.critical >= 0 ? status : DriveStatus::Error(dos_error::kPathNotFound);
  }
  if (Find(parent, *listing, TemplateOfName(dos_name)) >= 0) {
    return DriveStatus::Error(dos_error::kAccessDenied);
  }
  OpenedDirectory at = OpenForWrite(parent);
  if (!at.fd.ok()) return DriveStatus::Error(dos_error::kAccessDenied);
  int result = mkdirat(at.fd.get(), dos_name.c_str(), 0777);
  int failure = errno;
  cache_.Forget(parent);
  if (result != 0) {
    return DriveStatus::Error(failure == ENOENT ? dos_error::kPathNotFound
                                                : dos_error::kAccessDenied);
  }
  return DriveStatus::Ok();
}

DriveStatus HostFolderDrive::RemoveDirectory(DirectoryId parent, const std::string& name) {
  if (!writable_) return DriveStatus::Error(dos_error::kAccessDenied);
  const std::string dos_name = AsciiUpper(name);
  cache_.Forget(parent);  // a fresh listing: the names as they are now
  DriveStatus status;
  HostListing* listing = Listing(parent, &status);
  if (listing == nullptr) {
    return status.critical >= 0 ? status : DriveStatus::Error(dos_error::kPathNotFound);
  }
  int64_t index = Find(parent, *listing, TemplateOfName(dos_name));
  std::string shown;
  if (index >= 0) NameOfTemplate(listing->entries[static_cast<size_t>(index)].name_template, shown);
  if (index < 0 || shown != dos_name) return DriveStatus::Error(dos_error::kPathNotFound);
  const HostEntry& entry = listing->entries[static_cast<size_t>(index)];
  if ((entry.attributes & attr::kDirectory) == 0)
    return DriveStatus::Error(dos_error::kPathNotFound);
  if (!entry.enterable()) return DriveStatus::Error(dos_error::kAccessDenied);
  DirectoryId child = entry.child();
  std::optional<std::string> host_name = HostNameOf(*listing, entry);
  if (!host_name) return DriveStatus::Error(dos_error::kPathNotFound);
  OpenedDirectory at = OpenForWrite(parent);
  if (!at.fd.ok()) return DriveStatus::Error(dos_error::kPathNotFound);
  int result = unlinkat(at.fd.get(), host_name->c_str(), AT_REMOVEDIR);
  int failure = errno;
  cache_.Forget(parent);
  cache_.Forget(child);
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

}  // namespace
}  // namespace pc
