// Reading the visible screen out of video memory.
#include "pc/video/screen_capture.h"

#include "pc/machine.h"

namespace pc {

ScreenImage CaptureScreen(const Machine& machine) {
  const Memory& memory = machine.memory();
  ScreenImage image;
  uint8_t mode = memory.Read8(kBiosDataSegment, bda::kVideoMode);
  uint16_t segment = mode == 7 ? kMonoTextSegment : kColourTextSegment;
  image.columns = memory.Read16(kBiosDataSegment, bda::kColumns);
  image.rows = machine.adapter().ega_bios ? memory.Read8(kBiosDataSegment, bda::kRowsMinusOne) + 1
                                          : 25;
  uint16_t start = memory.Read16(kBiosDataSegment, bda::kPageStart);
  image.cells.resize(static_cast<size_t>(image.rows) * image.columns);
  for (size_t i = 0; i < image.cells.size(); ++i) {
    uint16_t offset = static_cast<uint16_t>(start + i * 2);
    image.cells[i].character = memory.Read8(segment, offset);
    image.cells[i].attribute = memory.Read8(segment, static_cast<uint16_t>(offset + 1));
  }
  return image;
}

}  // namespace pc
