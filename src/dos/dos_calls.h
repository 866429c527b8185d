// The interrupt 21h requests of the library services, each built in one place: the registers
// filled from the arguments, the answer read back into named results, and the search result
// read from the disk transfer area. Mapping an answer to an ErrorCode is the caller's, through
// its critical-error trap.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dos/library.h"

namespace dos::calls {

/// Function 1Ah: makes the library's search-result buffer the disk transfer area.
DosResult SetDta(Library& library);
/// Function 19h: the current drive (0 = A:) into `drive`.
DosResult CurrentDrive(Library& library, uint8_t& drive);
/// Function 0Eh: makes `drive` (0 = A:) current if it exists; DOS reports no error.
DosResult SelectDrive(Library& library, uint8_t drive);
/// Function 47h: the current directory of `drive` (0 = current, 1 = A:), without drive letter
/// or leading backslash ("" for the root), into `directory`; left alone when DOS fails.
DosResult CurrentDirectory(Library& library, uint8_t drive, std::string& directory);

/// Functions 3Bh, 39h and 3Ah on `path`, read up to its first NUL.
DosResult ChangeDirectory(Library& library, const std::string& path);
DosResult MakeDirectory(Library& library, const std::string& path);
DosResult RemoveDirectory(Library& library, const std::string& path);

/// Function 4Eh: the first entry that matches `pattern` (read up to its first NUL) and the
/// search attribute, into the disk transfer area.
DosResult FindFirst(Library& library, const std::string& pattern, uint16_t attribute);
/// Function 4Fh: the next entry of the search in the disk transfer area.
DosResult FindNext(Library& library);

/// What a find first or find next left in the search-result buffer.
struct Found {
  uint8_t attribute = 0;
  uint16_t time = 0;  // hours, minutes and seconds / 2 packed the DOS way
  uint16_t date = 0;  // year - 1980, month and day packed the DOS way
  uint32_t size = 0;
  std::array<char, 13> nameField{};  // the raw 13-byte name field

  /// The name up to its zero byte, at most 12 characters.
  std::string Name() const;
};
Found ReadFound(Library& library);
/// The attribute byte alone of what a find left there.
uint8_t ReadFoundAttribute(Library& library);

/// The answer of function 36h. Sectors per cluster FFFFh means the drive is invalid.
struct FreeSpace {
  uint16_t sectorsPerCluster = 0;
  uint16_t freeClusters = 0;
  uint16_t bytesPerSector = 0;
  uint16_t totalClusters = 0;
};
/// Function 36h for `drive` (0 = current, 1 = A:).
DosResult DiskFreeSpace(Library& library, uint8_t drive, FreeSpace& space);

/// Function 30h: the DOS version.
DosResult Version(Library& library, uint8_t& major, uint8_t& minor);
/// IOCTL 4408h for `drive` (0 = current, 1 = A:): 0 removable medium, 1 fixed.
DosResult IoctlRemovable(Library& library, uint8_t drive, uint16_t& answer);
/// IOCTL 4409h for `drive`: the device attribute word (bit 12 set: a remote drive).
DosResult IoctlDeviceAttributes(Library& library, uint8_t drive, uint16_t& attributes);

}  // namespace dos::calls
