// The analyser's run, from the adapter check to the return to DOS.
#pragma once

#include "pc/machine.h"

namespace analyser {

/// Runs the analyser on `machine` until it ends the program (through the console).
void RunProgram(pc::Machine& machine);

}  // namespace analyser
