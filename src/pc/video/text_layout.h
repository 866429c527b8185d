// Where the current text screen lives and how it is shaped, read back from the BIOS data area
// as the video BIOS keeps it. The one place that turns the mode into a buffer and a row count.
#pragma once

#include <cstdint>

#include "pc/adapter.h"
#include "pc/memory.h"

namespace pc {

/// The shape of the current text mode.
struct TextLayout {
  uint16_t segment = kColourTextSegment;  // B000h in mode 7, B800h otherwise
  int rows = 25;
  int columns = 80;
  uint16_t page_start = 0;  // byte offset of the active page's first cell
  int char_height = 16;     // scan lines of one character cell
  int char_width = 9;       // dots of one character cell: 8 on the CGA and the EGA in colour
  bool monochrome = false;  // mode 7: the screen is a monochrome display's
};

/// The dots of a character cell: 9 on a VGA and in mode 7 (`monochrome`: the monochrome
/// adapter's, Hercules', an EGA's on a monochrome display), 8 on the CGA and on an EGA's
/// colour display (640 dots a line).
int CharWidthOf(const AdapterTraits& traits, bool monochrome);

/// Reads the layout of the current mode: rows from 0040:0084 and the character height from
/// 0040:0085 on an EGA or VGA BIOS; 25 rows of the adapter's fixed cell on the others.
TextLayout ReadTextLayout(const Memory& memory, const AdapterTraits& traits);

}  // namespace pc
