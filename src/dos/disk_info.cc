// DiskInfo, under the shared critical-error trap.
#include "dos/disk_info.h"

#include "dos/dos_calls.h"
#include "dos/error_code.h"

namespace dos {

// Reads a drive's current directory and, only if that succeeds, its space, both under the shared
// trap. When the directory read fails, `errorCode` is the only output written.
void DiskInfo(Library& library, int16_t drive, std::string& directory, int32_t& freeBytes,
              int32_t& totalBytes, int16_t& errorCode) {
  CriticalErrorTrap& trap = library.shared_trap();
  trap.Install();
  const uint8_t driveNumber = static_cast<uint8_t>(drive & 0xFF);

  std::string current;
  int16_t result = trap.Map(calls::CurrentDirectory(library, driveNumber, current));
  if (result == error_code::kSuccess) {
    CopyDirectory(current, directory);
    calls::FreeSpace space;
    calls::DiskFreeSpace(library, driveNumber, space);
    // DOS answers FFFFh here for an invalid drive; `directory` is already filled, but the byte
    // counts stay untouched.
    if (space.sectorsPerCluster == 0xFFFF) {
      result = error_code::kFreeSpaceInvalidDrive;
    } else {
      // 4 sectors of 512 bytes make 2048, so 1000 free clusters give 2,048,000 bytes.
      const uint16_t bytesPerCluster =
          static_cast<uint16_t>(uint32_t{space.sectorsPerCluster} * space.bytesPerSector);
      freeBytes = static_cast<int32_t>(uint32_t{space.freeClusters} * bytesPerCluster);
      totalBytes = static_cast<int32_t>(uint32_t{space.totalClusters} * bytesPerCluster);
    }
  }
  errorCode = result;
  trap.Remove();
}

}  // namespace dos
