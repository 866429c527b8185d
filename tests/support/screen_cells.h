// Text cells read back from a machine's video memory, for the tests of the screen services.
#pragma once

#include <cstdint>
#include <string>

#include "pc/machine.h"

namespace testing_support {

/// One cell as it lies in video memory: the character code, then the attribute.
struct Cell {
  uint8_t character = 0;
  uint8_t attribute = 0;
  bool operator==(const Cell&) const = default;
};

/// The byte offset of (row, column), both from 1, of text page `page` on an 80-column screen;
/// pages lie 4096 bytes apart.
uint16_t CellOffset(int row, int column, int page = 0);

/// The cell at (row, column) of `page` in the text buffer at `segment`.
Cell CellAt(const pc::Machine& machine, int row, int column,
            uint16_t segment = pc::kColourTextSegment, int page = 0);

/// The whole 32 KiB text buffer at `segment`, to compare before and after.
std::string TextBuffer(const pc::Machine& machine, uint16_t segment = pc::kColourTextSegment);

}  // namespace testing_support
