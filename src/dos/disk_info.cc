// DiskInfo, under the shared critical-error trap.
#include "dos/disk_info.h"

#include "dos/dos_calls.h"
#include "dos/error_code.h"

namespace dos {

void DiskInfo(Library& library, const int16_t& drive, std::string& directory, int32_t& freeBytes,
              int32_t& totalBytes, int16_t& errorCode) {
  CriticalErrorTrap& trap = library.shared_trap();
  trap.Install();
  const uint8_t drive_number = static_cast<uint8_t>(drive & 0xFF);

  std::string current;
  int16_t result = trap.Map(calls::CurrentDirectory(library, drive_number, current));
  if (result == error_code::kSuccess) {
    CopyDirectory(current, directory);
    calls::FreeSpace space;
    calls::DiskFreeSpace(library, drive_number, space);
    if (space.sectors_per_cluster == 0xFFFF) {
      result = error_code::kFreeSpaceInvalidDrive;
    } else {
      const uint16_t bytes_per_cluster =
          static_cast<uint16_t>(uint32_t{space.sectors_per_cluster} * space.bytes_per_sector);
      freeBytes = static_cast<int32_t>(uint32_t{space.free_clusters} * bytes_per_cluster);
      totalBytes = static_cast<int32_t>(uint32_t{space.total_clusters} * bytes_per_cluster);
    }
  }
  errorCode = result;
  trap.Remove();
}

}  // namespace dos
