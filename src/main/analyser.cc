// The analyser's run. (Being filled in.)
#include "main/analyser.h"

namespace analyser {

void RunProgram(pc::Machine& machine) { machine.console().End(0); }

}  // namespace analyser
