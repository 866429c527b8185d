// The file categories: which of the nine a file's name falls into.
#pragma once

#include <cstdint>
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

/// CategoryOf of a name field's first 12 bytes as two numbers, the first byte the lowest:
/// bytes 0 to 7 in `low`, 8 to 11 in `tail`. A search's found entry holds them so in registers.
FileCategory CategoryOfField(uint64_t low, uint32_t tail);

}  // namespace survey
