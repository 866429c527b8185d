// The interrupt 21h calls of the survey's library services, each answering with its error
// code as the shared critical-error trap maps it, and the reading of the search results.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dos/library.h"

namespace survey::dos_calls {

/// Function 1Ah: makes the library's search-result buffer the disk transfer area.
int16_t SetDta(dos::Library& library);
/// Function 19h: the current drive (0 = A:) into `drive`.
int16_t CurrentDrive(dos::Library& library, int& drive);
/// Function 0Eh: selects `drive` (0 = A:).
int16_t SelectDrive(dos::Library& library, int drive);
/// Function 47h: the current directory of the current drive, without drive or leading
/// backslash.
int16_t CurrentDirectory(dos::Library& library, std::string& directory);
/// Function 3Bh.
int16_t ChangeDirectory(dos::Library& library, const std::string& path);
/// Functions 4Eh and 4Fh.
int16_t FindFirst(dos::Library& library, const std::string& pattern, uint16_t attribute);
int16_t FindNext(dos::Library& library);

/// What a find first or find next left in the search-result buffer.
struct Found {
  uint8_t attribute = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
  std::array<char, 13> nameField{};  // the raw 13-byte name field

  /// The name up to its zero byte, at most 12 characters.
  std::string Name() const;
};
Found ReadFound(dos::Library& library);

}  // namespace survey::dos_calls
