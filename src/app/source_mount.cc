// Opening a source as a drive: a directory is a host folder; a file or block device is put to
// the format detection, which leads through containers to a FAT volume or a CD-ROM volume.
#include "app/source_mount.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/source/archive_image.h"
#include "app/source/disk_format.h"
#include "app/source/floppy_disk.h"
#include "app/source/iso_drive.h"
#include "app/source/virtual_disk.h"
#include "pc/drives/fat_image_drive.h"
#include "pc/host/file_disk.h"
#include "pc/host/host_folder_drive.h"
#include "pc/printable_text.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Containers inside containers: an image in a zip in a gzip and so on, to this depth.
constexpr int kDeepestNesting = 4;

/// Where a disk came from, for containers that read further files beside it.
struct Origin {
  std::string path;    // a path the libraries can open: the file, or its descriptor's
  std::string folder;  // the folder of the source, where parents are looked for
};

std::string DescriptorPath(const pc::FileDisk& disk) {
  return "/proc/self/fd/" + std::to_string(disk.fd());
}

// Mounts what `disk` holds, adding the formats passed to `kind`.
std::unique_ptr<pc::Drive> MountDisk(std::unique_ptr<pc::FileDisk> disk, const Origin& origin,
                                     const std::string& member, const SourceOptions& options,
                                     int depth, std::string* kind, std::string* error) {
  const Detected detected = DetectFormat(*disk);
  const std::string name = FormatName(detected.format);
  auto add = [&](const std::string& part) { *kind += (kind->empty() ? "" : "+") + part; };
  if (!member.empty() && FamilyOf(detected.format) != FormatFamily::kArchive &&
      FamilyOf(detected.format) != FormatFamily::kStream) {
    *error = "not an archive: it has no member " + pc::PrintableText(member);
    return nullptr;
  }
  switch (FamilyOf(detected.format)) {
    case FormatFamily::kRaw: {
      std::unique_ptr<pc::Drive> drive = pc::OpenFatImage(std::move(disk), {options.remote}, error);
      if (drive == nullptr && *error == "no FAT volume found" && !detected.what.empty()) {
        *error = detected.what + ", not a disk image";
      } else if (drive == nullptr && *error == "no FAT volume found") {
        *error =
            "no disk image found: neither a FAT volume, nor a CD-ROM image, nor a container "
            "that is read";
      }
      add(name);
      return drive;
    }
    case FormatFamily::kIso: add(name); return OpenIsoDrive(std::move(disk), error);
    case FormatFamily::kFloppy: {
      add(name);
      std::unique_ptr<pc::Disk> floppy = ReadFloppyImage(detected.format, *disk, error);
      if (floppy == nullptr) return nullptr;
      std::unique_ptr<pc::Drive> drive =
          pc::OpenFatImage(std::move(floppy), {options.remote}, error);
      if (drive == nullptr) *error = name + " floppy image holds no FAT volume: " + *error;
      return drive;
    }
    case FormatFamily::kVirtual: {
      add(name);
      std::unique_ptr<pc::Disk> inner =
          OpenVirtualDisk(detected.format, origin.path, origin.folder, error);
      if (inner == nullptr) return nullptr;
      std::unique_ptr<pc::Drive> drive =
          pc::OpenFatImage(std::move(inner), {options.remote}, error);
      if (drive == nullptr) *error = name + " image holds no FAT volume: " + *error;
      return drive;
    }
    case FormatFamily::kStream:
    case FormatFamily::kArchive: {
      if (depth >= kDeepestNesting) {
        *error = "containers nested too deeply";
        return nullptr;
      }
      ArchiveImage image;
      if (!ExpandArchive(*disk, name, member, options.limits, &image, error)) return nullptr;
      add(image.formats);
      disk.reset();
      const Origin inner{DescriptorPath(*image.disk), origin.folder};
      std::unique_ptr<pc::Drive> drive =
          MountDisk(std::move(image.disk), inner, "", options, depth + 1, kind, error);
      if (drive == nullptr && !image.member.empty()) {
        *error = pc::PrintableText(image.member) + ": " + *error;
      }
      return drive;
    }
  }
  return nullptr;
}

// "ARCHIVE:NAME" where no file `path` exists: the longest prefix before a colon that is a file.
bool SplitMember(const std::string& path, std::string* archive, std::string* member) {
  for (size_t colon = path.rfind(':'); colon != std::string::npos && colon > 0;
       colon = path.rfind(':', colon - 1)) {
    std::error_code failure;
    if (fs::is_regular_file(path.substr(0, colon), failure)) {
      *archive = path.substr(0, colon);
      *member = path.substr(colon + 1);
      return !member->empty();
    }
  }
  return false;
}

}  // namespace

bool OpenSource(const std::string& path, const SourceOptions& options, Source* source,
                std::string* error) {
  std::string file = path, member;
  // stat(2) itself, not std::filesystem: a folder's run then never touches the library's code.
  struct stat status {};
  int failure = ::stat(path.c_str(), &status) == 0 ? 0 : errno;
  if (failure != 0 && SplitMember(path, &file, &member)) {
    failure = ::stat(file.c_str(), &status) == 0 ? 0 : errno;
  }
  const std::string shown = pc::PrintableText(file);
  if (failure != 0) {
    *error = shown + ": " + std::strerror(failure);
    return false;
  }
  const bool is_block_file = S_ISBLK(status.st_mode);
  std::string reason;
  if (S_ISDIR(status.st_mode)) {
    source->drive = pc::OpenHostFolder(path, {options.writable, options.remote}, &reason);
    source->kind = "folder";
  } else if (S_ISREG(status.st_mode) || is_block_file) {
    std::unique_ptr<pc::FileDisk> disk = pc::OpenDiskFile(file, &reason);
    if (disk != nullptr) {
      const std::string folder = fs::path(file).parent_path().string();
      source->drive = MountDisk(std::move(disk), {file, folder.empty() ? "." : folder}, member,
                                options, 0, &source->kind, &reason);
    }
    if (is_block_file && source->kind == "image") source->kind = "block device";
  } else {
    reason = "neither a directory nor a disk image file";
  }
  if (source->drive) return true;
  source->kind.clear();
  // The drives' reasons may already name the path; name it once.
  *error = reason.find(shown) == std::string::npos ? shown + ": " + reason : reason;
  return false;
}

}  // namespace app
