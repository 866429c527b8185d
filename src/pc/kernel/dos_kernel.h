// The DOS kernel of the emulated PC: interrupt 21h with its drives, per-drive current
// directories, the disk transfer area and the critical-error handler.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/drives/drive.h"
#include "pc/registers.h"

namespace pc {

class Machine;

/// Interrupt 21h of one machine.
class DosKernel {
 public:
  explicit DosKernel(Machine& machine);
  ~DosKernel();

  /// Puts a drive in a letter (0 = A:). A: holds the empty floppy from the start.
  void Mount(int drive, std::unique_ptr<Drive> volume);
  Drive* drive(int number);

  /// The drive that is current (0 = A:).
  void SetCurrentDrive(int drive);
  int current_drive() const { return current_drive_; }

  /// What function 30h reports.
  void SetVersion(uint8_t major, uint8_t minor);

  /// Interrupt 21h.
  void Int21(Registers& r);

  /// Prompts the default critical-error handler stood for ("Abort, Retry, Fail?").
  int default_handler_prompts() const { return default_prompts_; }

 private:
  Machine& machine_;
  std::array<std::unique_ptr<Drive>, 26> drives_;
  std::array<std::vector<std::string>, 26> current_dirs_;
  int current_drive_ = 2;
  uint8_t version_major_ = 6, version_minor_ = 22;
  FarPointer dta_{};
  FarPointer default_handler_{};
  int default_prompts_ = 0;
};

}  // namespace pc
