// DirOp, under its own copy of the critical-error trap.
#include "dos/dir_op.h"

#include "dos/dos_calls.h"
#include "dos/error_code.h"

namespace dos {

// Runs one directory request between installing and removing the library's own DirOp trap, which
// folds the DOS result and any critical error into one code. Whatever the outcome, control reaches
// the closing drive query, so `drive` is input before the switch and output after it.
void DirOp(Library& library, int16_t op, int16_t& drive, std::string& path, int16_t& errorCode) {
  CriticalErrorTrap& trap = library.dir_op_trap();
  trap.Install();
  const uint8_t driveNumber = static_cast<uint8_t>(drive & 0xFF);

  // Each request runs with a cleared record, so that only its own critical error counts.
  auto request = [&](DosResult (*call)(Library&, const std::string&)) {
    trap.ClearRecord();
    errorCode = trap.Map(call(library, path));
  };

  switch (op) {
    case dir_op::kChangeDirectory:
      if (driveNumber != 0) {
        trap.ClearRecord();
        calls::SelectDrive(library, static_cast<uint8_t>(driveNumber - 1));
      }
      // A critical error from selecting the drive is reported as recorded; going on to request()
      // would clear it.
      if (trap.recorded() != 0) {
        errorCode = trap.recorded();
      } else {
        request(calls::ChangeDirectory);
      }
      break;
    case dir_op::kMakeDirectory: request(calls::MakeDirectory); break;
    case dir_op::kRemoveDirectory: request(calls::RemoveDirectory); break;
    default: {
      trap.ClearRecord();
      std::string directory;
      errorCode = trap.Map(calls::CurrentDirectory(library, driveNumber, directory));
      // On failure `path` keeps the caller's text.
      if (errorCode == error_code::kSuccess) CopyDirectory(directory, path);
      break;
    }
  }

  uint8_t current = 0;
  calls::CurrentDrive(library, current);
  // From 0-based to 1-based: 2 becomes 3, for C:.
  drive = static_cast<int16_t>(current + 1);
  trap.Remove();
}

}  // namespace dos
