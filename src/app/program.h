// The whole host run: the command line, the drives, the display, the machine's run and the
// exit status.
#pragma once

#include <string>
#include <vector>

namespace app {

/// Runs dirsurvey with the arguments after the program name; returns the exit status: the
/// program's own exit code, or one of app/exit_status.h.
int RunDirsurvey(const std::vector<std::string>& args);

}  // namespace app
