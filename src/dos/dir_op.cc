// DirOp, under its own copy of the critical-error trap.
#include "dos/dir_op.h"

namespace dos {

void DirOp(Library& library, int16_t& op, int16_t& drive, std::string& path, int16_t& errorCode) {
  pc::Machine& machine = library.machine();
  CriticalErrorTrap& trap = library.dir_op_trap();
  trap.Install();
  uint8_t drive_number = static_cast<uint8_t>(drive & 0xFF);

  auto path_request = [&](uint8_t function) {
    pc::FarPointer at = library.PutString(path);
    pc::Registers r;
    r.set_ah(function);
    r.ds = at.segment;
    r.dx = at.offset;
    trap.ClearRecord();
    machine.Int21(r);
    errorCode = trap.Map(r);
  };

  switch (op) {
    case dir_op::kChangeDirectory: {
      if (drive_number != 0) {
        pc::Registers select;
        select.set_ah(0x0E);
        select.set_dl(static_cast<uint8_t>(drive_number - 1));
        trap.ClearRecord();
        machine.Int21(select);
      }
      if (trap.recorded() != 0) {
        errorCode = trap.recorded();
      } else {
        path_request(0x3B);
      }
      break;
    }
    case dir_op::kMakeDirectory:
      path_request(0x39);
      break;
    case dir_op::kRemoveDirectory:
      path_request(0x3A);
      break;
    default: {
      trap.ClearRecord();
      pc::Registers r = library.AskCurrentDirectory(drive_number);
      errorCode = trap.Map(r);
      if (errorCode == 0) library.CopyDirectory(path);
      break;
    }
  }

  pc::Registers current;
  current.set_ah(0x19);
  machine.Int21(current);
  drive = static_cast<int16_t>(current.al() + 1);
  trap.Remove();
}

}  // namespace dos
