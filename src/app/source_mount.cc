// Opening a source as a drive: a directory is a host folder, anything else that can be read
// is put to the FAT image reader, which checks its content.
#include "app/source_mount.h"

#include <filesystem>
#include <system_error>

#include "pc/drives/fat_image_drive.h"
#include "pc/drives/host_folder_drive.h"

namespace app {

bool OpenSource(const std::string& path, const SourceOptions& options,
                std::unique_ptr<pc::Drive>* drive, std::string* error) {
  std::error_code failure;
  std::filesystem::file_status status = std::filesystem::status(path, failure);
  if (failure) {
    *error = path + ": " + failure.message();
    return false;
  }
  std::string reason;
  if (std::filesystem::is_directory(status)) {
    *drive = pc::OpenHostFolder(path, {options.writable, options.remote}, &reason);
  } else if (std::filesystem::is_regular_file(status) || std::filesystem::is_block_file(status)) {
    *drive = pc::OpenFatImage(path, {options.remote}, &reason);
  } else {
    reason = "neither a directory nor a disk image file";
  }
  if (*drive) return true;
  // The drives' reasons may already name the path; name it once.
  *error = reason.find(path) == std::string::npos ? path + ": " + reason : reason;
  return false;
}

}  // namespace app
