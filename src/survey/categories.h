// The file categories: which of the nine a file's name falls into.
#pragma once

#include <string_view>

#include "survey/run_state.h"

namespace survey {

/// The category's name as its row of the FILE STATISTICS panel shows it, without the row's
/// padding and colon: "BATCH/EXECUTABLE FILES".
std::string_view CategoryName(FileCategory category);

/// The category of the file named by `fileName`, read up to its first zero byte (at most 12
/// characters): the first of the 37 test strings found in the name decides, else
/// kMiscAssorted. Case counts.
FileCategory CategoryOf(std::string_view fileName);

}  // namespace survey
