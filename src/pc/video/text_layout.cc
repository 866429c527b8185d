// Reading the text layout out of the BIOS data area.
#include "pc/video/text_layout.h"

namespace pc {

int CharWidthOf(const AdapterTraits& traits, bool monochrome) {
  return traits.vga_bios || monochrome ? 9 : 8;
}

TextLayout ReadTextLayout(const Memory& memory, const AdapterTraits& traits) {
  TextLayout layout;
  // VideoBios::SetMode stores the mode without the keep-screen bit 7, so a plain comparison with 7
  // is enough.
  uint8_t mode = memory.Read8(kBiosDataSegment, bda::kVideoMode);
  layout.monochrome = mode == 7;
  layout.char_width = CharWidthOf(traits, layout.monochrome);
  layout.segment = layout.monochrome ? kMonoTextSegment : kColourTextSegment;
  // A stored 0 passes through here; VideoBios::Columns raises it to 1 for its own arithmetic.
  layout.columns = memory.Read16(kBiosDataSegment, bda::kColumns);
  layout.page_start = memory.Read16(kBiosDataSegment, bda::kPageStart);
  if (traits.ega_bios) {
    // The byte holds the last row's index: 400 scan lines of 8-line cells store 49, giving 50
    // rows.
    layout.rows = memory.Read8(kBiosDataSegment, bda::kRowsMinusOne) + 1;
    layout.char_height = memory.Read16(kBiosDataSegment, bda::kCharHeight);
  } else {
    layout.rows = 25;
    layout.char_height = traits.scan_lines / 25;  // MDA and Hercules 14, CGA 8
  }
  return layout;
}

}  // namespace pc
