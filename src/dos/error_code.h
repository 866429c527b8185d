// The ErrorCode values that the library services write: 0 for success, a critical-error code
// (1 to 15), 256 + the DOS error, and the few values of single services.
#pragma once

#include <cstdint>

namespace dos::error_code {

inline constexpr int16_t kSuccess = 0;

// Critical-error codes, as DOS hands them to the interrupt 24h handler.
inline constexpr int16_t kDriveNotReady = 2;
inline constexpr int16_t kDataError = 4;

/// The ErrorCode of a request that DOS failed with error `dosError`.
constexpr int16_t FromDosError(uint16_t dosError) {
  return static_cast<int16_t>(256 + dosError);
}
inline constexpr int16_t kFileNotFound = FromDosError(2);
inline constexpr int16_t kPathNotFound = FromDosError(3);
inline constexpr int16_t kAccessDenied = FromDosError(5);
inline constexpr int16_t kInvalidDrive = FromDosError(15);
inline constexpr int16_t kCurrentDirectory = FromDosError(16);  // removing the current directory
inline constexpr int16_t kNoMoreFiles = FromDosError(18);
inline constexpr int16_t kFailOnInt24 = FromDosError(83);

// Values of single services.
inline constexpr int16_t kFreeSpaceInvalidDrive = 15;  // DiskInfo: the free-space query refused
inline constexpr int16_t kDosTooOld = 1;               // DriveInfo: DOS older than 3.10
inline constexpr int16_t kQueryFailed = -1;            // DriveInfo: an IOCTL query refused
inline constexpr int16_t kUnknownOp = -1;              // FindFile: op neither 1 nor 2
inline constexpr int16_t kPathTooLong = -1;            // ReadDirTree: path over 65 characters

}  // namespace dos::error_code
