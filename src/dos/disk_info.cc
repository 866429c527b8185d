// DiskInfo, under the shared critical-error trap.
#include "dos/disk_info.h"

namespace dos {
namespace {
constexpr int16_t kInvalidDrive = 15;
}  // namespace

void DiskInfo(Library& library, const int16_t& drive, std::string& directory, int32_t& freeBytes,
              int32_t& totalBytes, int16_t& errorCode) {
  pc::Machine& machine = library.machine();
  CriticalErrorTrap& trap = library.shared_trap();
  trap.Install();
  uint8_t drive_number = static_cast<uint8_t>(drive & 0xFF);

  pc::Registers r = library.AskCurrentDirectory(drive_number);
  int16_t result = trap.Map(r);
  if (result == 0) {
    library.CopyDirectory(directory);
    pc::Registers space;
    space.set_ah(0x36);
    space.set_dl(drive_number);
    machine.Int21(space);
    if (space.ax == 0xFFFF) {
      result = kInvalidDrive;
    } else {
      uint16_t bytes_per_cluster = static_cast<uint16_t>(uint32_t{space.ax} * space.cx);
      freeBytes = static_cast<int32_t>(uint32_t{space.bx} * bytes_per_cluster);
      totalBytes = static_cast<int32_t>(uint32_t{space.dx} * bytes_per_cluster);
    }
  }
  errorCode = result;
  trap.Remove();
}

}  // namespace dos
