// Interrupt 21h. (Being filled in.)
#include "pc/kernel/dos_kernel.h"

#include "pc/machine.h"

namespace pc {

DosKernel::DosKernel(Machine& machine) : machine_(machine) {}
DosKernel::~DosKernel() = default;

void DosKernel::Mount(int drive, std::unique_ptr<Drive> volume) {
  if (drive >= 0 && drive < 26) drives_[drive] = std::move(volume);
}

Drive* DosKernel::drive(int number) {
  return number >= 0 && number < 26 ? drives_[number].get() : nullptr;
}

void DosKernel::SetCurrentDrive(int drive) { current_drive_ = drive; }

void DosKernel::SetVersion(uint8_t major, uint8_t minor) {
  version_major_ = major;
  version_minor_ = minor;
}

void DosKernel::Int21(Registers& r) {
  (void)machine_;
  r.carry = true;
  r.ax = dos_error::kInvalidFunction;
}

}  // namespace pc
