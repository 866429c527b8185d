// Opening a source as a drive.
#include "app/source_mount.h"

#include <filesystem>
#include <system_error>

namespace app {

bool OpenSource(const std::string& path, const SourceOptions& options,
                std::unique_ptr<pc::Drive>* drive, std::string* error) {
  (void)options;
  std::error_code failure;
  std::filesystem::file_status status = std::filesystem::status(path, failure);
  if (failure) {
    *error = path + ": " + failure.message();
    return false;
  }
  if (std::filesystem::is_directory(status)) {
    drive->reset();  // host folders are being written: C: stays empty until then
    return true;
  }
  if (std::filesystem::is_regular_file(status) || std::filesystem::is_block_file(status)) {
    *error = path + ": disk images are not available yet";
    return false;
  }
  *error = path + ": neither a directory nor a disk image file";
  return false;
}

}  // namespace app
