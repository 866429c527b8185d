// DirOp: read the current directory, change drive and directory, make or remove a directory,
// with the current drive reported back and critical errors trapped.
#pragma once

#include <cstdint>
#include <string>

#include "dos/library.h"

namespace dos {

/// Op codes of DirOp.
namespace dir_op {
inline constexpr int16_t kGetDirectory = 1;
inline constexpr int16_t kChangeDirectory = 2;
inline constexpr int16_t kMakeDirectory = 3;
inline constexpr int16_t kRemoveDirectory = 4;
}  // namespace dir_op

/// Runs request `op` (1 get current directory of `drive` into `path`, 2 select `drive` unless
/// 0 and change to `path`, 3 make `path`, 4 remove `path`); `drive` always receives the
/// current drive afterwards (1 = A:), `errorCode` 0, a critical-error code or 256 + the DOS
/// error. Any other op reads the current directory as op 1 does.
void DirOp(Library& library, int16_t op, int16_t& drive, std::string& path, int16_t& errorCode);

}  // namespace dos
