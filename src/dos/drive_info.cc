// DriveInfo: the version check and the two IOCTL queries; no trap, as they do not touch the
// medium.
#include "dos/drive_info.h"

namespace dos {
namespace {
constexpr int kFirstVersionWithRemoteQuery = 3 * 256 + 10;
constexpr uint16_t kRemoteBit = 0x1000;
}  // namespace

void DriveInfo(Library& library, const std::string& driveLetter, int16_t& removable,
               int16_t& remote, int16_t& errorCode) {
  pc::Machine& machine = library.machine();
  pc::Registers version;
  version.set_ah(0x30);
  machine.Int21(version);
  if (version.al() * 256 + version.ah() < kFirstVersionWithRemoteQuery) {
    errorCode = 1;
    return;
  }
  uint8_t drive =
      driveLetter.empty() ? 0 : static_cast<uint8_t>(static_cast<uint8_t>(driveLetter[0]) & 0x1F);

  auto query = [&](uint16_t function) {
    pc::Registers r;
    r.ax = function;
    r.set_bl(drive);
    machine.Int21(r);
    return r;
  };

  pc::Registers removable_query = query(0x4408);
  if (removable_query.carry) {
    errorCode = -1;
    return;
  }
  removable = static_cast<int16_t>(removable_query.ax - 1);

  pc::Registers remote_query = query(0x4409);
  if (remote_query.carry) {
    errorCode = -1;
    return;
  }
  remote = static_cast<int16_t>(remote_query.dx & kRemoteBit);
  errorCode = 0;
}

}  // namespace dos
