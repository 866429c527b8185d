// FindFile: one find first or find next through the library's search-result buffer, with the
// found entry's attribute, time, date, size and name written into the caller's variables.
#pragma once

#include <cstdint>
#include <string>

#include "dos/library.h"

namespace survey {

/// Op codes of FindFile.
namespace find_op {
inline constexpr int16_t kFindFirst = 1;
inline constexpr int16_t kFindNext = 2;
}  // namespace find_op

/// `op` 1 makes the library's search-result buffer the disk transfer area and starts a search
/// for `pattern` (zero-terminated) with search attribute `attribute`; `op` 2 continues the
/// last search. On success (`errorCode` 0) writes the found entry's attribute byte, its time
/// as "hh mm ss" and date as "mm dd yy" into characters 1-2, 4-5 and 7-8 of the texts (3 and 6
/// untouched), its size, and the 13-byte name field (the name, a zero byte, then whatever the
/// field held) over the first 13 characters of `fileName`. The texts never change length. On
/// failure only `errorCode` changes; any other `op` gives -1.
void FindFile(dos::Library& library, int16_t& attribute, std::string& timeText,
              std::string& dateText, uint32_t& size, const std::string& pattern,
              std::string& fileName, int16_t op, int16_t& errorCode);

}  // namespace survey
