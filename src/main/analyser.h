// The main program: the run, the listing pages, the summary panels.
//
// The analyser's run, from the adapter check to the return to DOS.
#pragma once

#include "pc/platform.h"

namespace main_program {

/// Runs the analyser on `platform` until it ends the program (through the console).
void RunProgram(pc::Platform& platform);

}  // namespace main_program
