// Opening a source as a drive: a directory is a host folder, a regular file or a block device
// is put to the FAT image reader, which checks its content.
#include "app/source_mount.h"

#include <filesystem>
#include <system_error>

#include "pc/drives/fat_image_drive.h"
#include "pc/host/file_disk.h"
#include "pc/host/host_folder_drive.h"
#include "pc/printable_text.h"

namespace app {

bool OpenSource(const std::string& path, const SourceOptions& options,
                std::unique_ptr<pc::Drive>* drive, std::string* error) {
  const std::string shown = pc::PrintableText(path);
  std::error_code failure;
  std::filesystem::file_status status = std::filesystem::status(path, failure);
  if (failure) {
    *error = shown + ": " + failure.message();
    return false;
  }
  std::string reason;
  if (std::filesystem::is_directory(status)) {
    *drive = pc::OpenHostFolder(path, {options.writable, options.remote}, &reason);
  } else if (std::filesystem::is_regular_file(status) || std::filesystem::is_block_file(status)) {
    *drive = pc::OpenFatImage(pc::OpenDiskFile(path, &reason), {options.remote}, &reason);
  } else {
    reason = "neither a directory nor a disk image file";
  }
  if (*drive) return true;
  // The drives' reasons may already name the path; name it once.
  *error = reason.find(shown) == std::string::npos ? shown + ": " + reason : reason;
  return false;
}

}  // namespace app
