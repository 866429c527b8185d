// DriveInfo: the version check and the two IOCTL queries; no trap, as they do not touch the
// medium.
#include "dos/drive_info.h"

#include "dos/dos_calls.h"
#include "dos/error_code.h"

namespace dos {
namespace {
// Checks the DOS version, then asks whether the drive is removable and whether it is remote,
// stopping at the first step that fails. The removable answer is stored before the second query,
// so it stands even if that one fails.
constexpr int kFirstVersionWithRemoteQuery = 3 * 256 + 10;
constexpr uint16_t kRemoteBit = 0x1000;
}  // namespace

void DriveInfo(Library& library, const std::string& driveLetter, int16_t& removable,
               int16_t& remote, int16_t& errorCode) {
  uint8_t major = 0, minor = 0;
  calls::Version(library, major, minor);
  // DOS 2.11 gives 523 and is refused; 3.10 gives exactly 778 and passes.
  if (major * 256 + minor < kFirstVersionWithRemoteQuery) {
    errorCode = error_code::kDosTooOld;
    return;
  }
  // The low five bits make 'C' (43h) and 'c' (63h) both 3.
  const uint8_t drive =
      driveLetter.empty() ? 0 : static_cast<uint8_t>(static_cast<uint8_t>(driveLetter[0]) & 0x1F);

  uint16_t answer = 0;
  if (calls::IoctlRemovable(library, drive, answer).failed) {
    errorCode = error_code::kQueryFailed;
    return;
  }
  // Turns 0 (removable) into -1 and 1 (fixed) into 0.
  removable = static_cast<int16_t>(answer - 1);

  uint16_t attributes = 0;
  if (calls::IoctlDeviceAttributes(library, drive, attributes).failed) {
    errorCode = error_code::kQueryFailed;
    return;
  }
  remote = static_cast<int16_t>(attributes & kRemoteBit);
  errorCode = error_code::kSuccess;
}

}  // namespace dos
