// Text cells read back from video memory.
#include "support/screen_cells.h"

namespace testing_support {

// Turns 1-based screen positions into byte offsets and reads cells, or the whole window, through
// the machine's memory.
uint16_t CellOffset(int row, int column, int page) {
  // Two bytes a cell, 160 a row: row 2, column 1 of page 1 is 4096 + 160 = 4256.
  return static_cast<uint16_t>(page * 4096 + ((row - 1) * 80 + (column - 1)) * 2);
}

Cell CellAt(const pc::Machine& machine, int row, int column, uint16_t segment, int page) {
  const uint16_t offset = CellOffset(row, column, page);
  return {machine.memory().Read8(segment, offset),
          machine.memory().Read8(segment, static_cast<uint16_t>(offset + 1))};
}

std::string TextBuffer(const pc::Machine& machine, uint16_t segment) {
  std::string bytes(pc::kTextWindowBytes, '\0');
  for (uint32_t i = 0; i < pc::kTextWindowBytes; ++i) {
    bytes[i] = static_cast<char>(machine.memory().Read8(segment, static_cast<uint16_t>(i)));
  }
  return bytes;
}

}  // namespace testing_support
