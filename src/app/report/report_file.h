// Where a report goes: standard output for "-", else a file that appears whole or not at all.
#pragma once

#include <string>

namespace app {

/// Checks, before the run, that the report `target` can be made: "-", or a name whose folder
/// exists and which is not itself a folder. False with a one-line `error` otherwise.
bool CheckReportTarget(const std::string& target, std::string* error);

/// Writes `text` to standard output for "-", else to the file `target`: under a temporary
/// name in its folder first, then renamed into place, so a reader never sees half a report
/// and a link planted at `target` is replaced, never written through. False with a one-line
/// `error` when it cannot.
bool WriteReportFile(const std::string& target, const std::string& text, std::string* error);

}  // namespace app
