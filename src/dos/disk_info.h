// DiskInfo: the current directory of a drive and its free and total space in bytes.
#pragma once

#include <cstdint>
#include <string>

#include "dos/library.h"

namespace dos {

/// Reads the current directory of `drive` (0 = current, 1 = A:) into `directory` and its free
/// and total bytes; `errorCode` 0, a critical-error code, 256 + the DOS error, or 15 when the
/// free-space query calls the drive invalid. On an error the byte counts stay as they were.
void DiskInfo(Library& library, int16_t drive, std::string& directory, int32_t& freeBytes,
              int32_t& totalBytes, int16_t& errorCode);

}  // namespace dos
