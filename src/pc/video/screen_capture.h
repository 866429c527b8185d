// What a display shows: the active page of the active text buffer, all its rows.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

class Machine;

/// One character cell.
struct Cell {
  uint8_t character = 0x20;
  uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

/// The visible text screen.
struct ScreenImage {
  int rows = 25;
  int columns = 80;
  int char_height = 16;     // scan lines of a character cell: 8, 14 or 16
  int char_width = 9;       // dots of a character cell: 8 or 9
  bool monochrome = false;  // shown on a monochrome display (mode 7)
  std::vector<Cell> cells;  // rows * columns, row by row
  const Cell& at(int row, int column) const { return cells[row * columns + column]; }
};

/// Reads the screen as the display shows it: the text buffer of the current mode (B000h in
/// mode 7, B800h otherwise), from the active page start, with the columns, rows and character
/// height that the BIOS data area gives and the adapter's character width.
ScreenImage CaptureScreen(const Machine& machine);

/// When each cell of the screen that CaptureScreen reads was last written, as text memory
/// counts its writes (Memory::text_writes; 0 for a cell never written), row by row.
std::vector<uint64_t> CaptureWriteCounts(const Machine& machine);

}  // namespace pc
