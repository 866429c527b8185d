// The analyser's run, from the adapter check to the return to DOS.
#pragma once

#include "pc/platform.h"

namespace analyser {

/// Runs the analyser on `platform` until it ends the program (through the console).
void RunProgram(pc::Platform& platform);

}  // namespace analyser
