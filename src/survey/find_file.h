// FindFile: one find first or find next through the library's search-result buffer, with the
// found entry's attribute, time, date, size and name written into the caller's variables.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "dos/dos_calls.h"
#include "dos/error_code.h"
#include "dos/library.h"

namespace survey {

/// Op codes of FindFile.
namespace find_op {
inline constexpr int16_t kFindFirst = 1;
inline constexpr int16_t kFindNext = 2;
}  // namespace find_op

// The digit pairs of the times and dates.
namespace find_file_detail {

// "00" to "99", two characters a number.
inline constexpr std::array<char, 200> kPairs = [] {
  std::array<char, 200> pairs{};
  for (int value = 0; value < 100; ++value) {
    pairs[2 * value] = static_cast<char>('0' + value / 10);
    pairs[2 * value + 1] = static_cast<char>('0' + value % 10);
  }
  return pairs;
}();

// The two last digits of each year a DOS date holds, 1980 to 2107.
inline constexpr std::array<uint8_t, 128> kYears = [] {
  std::array<uint8_t, 128> years{};
  for (int year = 0; year < 128; ++year) years[year] = static_cast<uint8_t>((1980 + year) % 100);
  return years;
}();

// Writes `value` (0 to 99) as two digits at `position` (from 0), where the text has room.
inline void PutPair(std::string& text, std::size_t position, int value) {
  const char* digits = &kPairs[2 * static_cast<std::size_t>(value)];
  if (position + 2 <= text.size()) {
    text[position] = digits[0];
    text[position + 1] = digits[1];
    return;
  }
  for (std::size_t i = 0; i < 2 && position + i < text.size(); ++i) text[position + i] = digits[i];
}

// Writes the pairs of `a`, `b` and `c` at characters 0-1, 3-4 and 6-7 of `text`, the two
// characters between them untouched: at once where the text has all eight.
[[gnu::always_inline]] inline void PutPairs(std::string& text, int a, int b, int c) {
  if (text.size() >= 8) {
    char* at = text.data();
    std::memcpy(at, &kPairs[2 * static_cast<std::size_t>(a)], 2);
    std::memcpy(at + 3, &kPairs[2 * static_cast<std::size_t>(b)], 2);
    std::memcpy(at + 6, &kPairs[2 * static_cast<std::size_t>(c)], 2);
    return;
  }
  PutPair(text, 0, a);
  PutPair(text, 3, b);
  PutPair(text, 6, c);
}

}  // namespace find_file_detail

/// Writes what a search found, `found`, into the caller's variables as FindFile does: the
/// attribute, the time and date texts, the size and the name field.
[[gnu::always_inline]] inline void WriteFound(const dos::calls::FoundWords& found,
                                              int16_t& attribute, std::string& timeText,
                                              std::string& dateText, uint32_t& size,
                                              std::string& fileName) {
  attribute = found.attribute();
  const uint16_t time = found.time();
  const uint16_t date = found.date();
  find_file_detail::PutPairs(timeText, time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
  find_file_detail::PutPairs(dateText, (date >> 5) & 0x0F, date & 0x1F,
                             find_file_detail::kYears[date >> 9]);
  size = found.size();
  // The whole field at once where the work buffer holds it, in pieces of 8, 4 and 1 bytes
  // that do not overlap: each is read whole from the store that wrote it, by the reads of
  // the name that follow; a shorter buffer takes what fits.
  constexpr std::size_t kField = pc::dta::kNameSize;
  static_assert(kField == 13);
  if (fileName.size() >= kField) {
    found.CopyName(fileName.data());
  } else {
    char field[kField];
    found.CopyName(field);
    std::copy_n(field, fileName.size(), fileName.begin());
  }
}

/// `op` 1 makes the library's search-result buffer the disk transfer area and starts a search
/// for `pattern` (zero-terminated) with search attribute `attribute`; `op` 2 continues the
/// last search. On success (`errorCode` 0) writes the found entry's attribute byte, its time
/// as "hh mm ss" and date as "mm dd yy" into characters 1-2, 4-5 and 7-8 of the texts (3 and 6
/// untouched), its size, and the 13-byte name field (the name, a zero byte, then whatever the
/// field held) over the first 13 characters of `fileName`. The texts never change length. On
/// failure only `errorCode` changes; any other `op` gives -1. Inline: it stands in the loop
/// over every file of a listing.
[[gnu::always_inline]] inline void FindFile(dos::Library& library, int16_t& attribute,
                                            std::string& timeText, std::string& dateText,
                                            uint32_t& size, const std::string& pattern,
                                            std::string& fileName, int16_t op, int16_t& errorCode) {
  if (op != find_op::kFindFirst && op != find_op::kFindNext) {
    errorCode = dos::error_code::kUnknownOp;
    return;
  }
  dos::CriticalErrorTrap& trap = library.shared_trap();
  trap.Install();
  int16_t code = 0;
  if (op == find_op::kFindFirst) {
    dos::calls::SetDta(library);
    code = trap.Map(dos::calls::FindFirst(library, pattern, static_cast<uint16_t>(attribute)));
  } else {
    code = trap.Map(dos::calls::FindNext(library));
  }
  if (code == dos::error_code::kSuccess) {
    WriteFound(dos::calls::ReadFoundWords(library), attribute, timeText, dateText, size, fileName);
  }
  trap.Remove();
  errorCode = code;
}

}  // namespace survey
