// DriveInfo: whether a drive is removable and whether it is on a network.
#pragma once

#include <cstdint>
#include <string>

#include "dos/library.h"

namespace dos {

/// Asks DOS about the drive that `driveLetter` names (its first character; empty for the
/// current drive): `removable` -1 or 0, `remote` 4096 or 0. `errorCode` 0, 1 under DOS older
/// than 3.10 (nothing written), or -1 when a query fails (what was not yet answered stays).
void DriveInfo(Library& library, const std::string& driveLetter, int16_t& removable,
               int16_t& remote, int16_t& errorCode);

}  // namespace dos
