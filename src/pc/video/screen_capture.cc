// Reading the visible screen out of video memory.
#include "pc/video/screen_capture.h"

#include "pc/machine.h"
#include "pc/video/text_layout.h"

namespace pc {

// Copies the active page cell by cell, and gathers write counts by the same walk. Both functions
// ask ReadTextLayout afresh, so index i names the same cell in both results only while the layout
// stays unchanged between the two calls.
ScreenImage CaptureScreen(const Machine& machine) {
  const Memory& memory = machine.memory();
  TextLayout layout = ReadTextLayout(memory, machine.adapter());
  ScreenImage image;
  image.rows = layout.rows;
  image.columns = layout.columns;
  image.char_height = layout.char_height;
  image.char_width = layout.char_width;
  image.monochrome = layout.monochrome;
  image.cells.resize(static_cast<size_t>(image.rows) * image.columns);
  for (size_t i = 0; i < image.cells.size(); ++i) {
    // Two bytes a cell, character first: with 80 columns, row 1 starts at i = 80, which is 160
    // bytes past page_start. The cast wraps the offset at 64 KiB.
    uint16_t offset = static_cast<uint16_t>(layout.page_start + i * 2);
    image.cells[i].character = memory.Read8(layout.segment, offset);
    image.cells[i].attribute = memory.Read8(layout.segment, static_cast<uint16_t>(offset + 1));
  }
  return image;
}

std::vector<uint64_t> CaptureWriteCounts(const Machine& machine) {
  const Memory& memory = machine.memory();
  TextLayout layout = ReadTextLayout(memory, machine.adapter());
  std::vector<uint64_t> counts(static_cast<size_t>(layout.rows) * layout.columns);
  for (size_t i = 0; i < counts.size(); ++i) {
    counts[i] =
        memory.CellWriteCount(layout.segment, static_cast<uint16_t>(layout.page_start + i * 2));
  }
  return counts;
}

}  // namespace pc
