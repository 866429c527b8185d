// The whole host run: the command line, the drives, the display, the machine's run and the
// exit status.
#pragma once

#include <string>
#include <vector>

namespace app {

/// Exit status for a bad option or a source that cannot be mounted.
inline constexpr int kUsageError = 2;

/// Runs dirsurvey with the arguments after the program name; returns the exit status: the
/// program's own exit code, 2 for a bad option or source, 3 when the key script ran out, 130
/// after Ctrl-C.
int RunDirsurvey(const std::vector<std::string>& args);

}  // namespace app
