// How a monochrome monitor shows a text attribute byte: the rules of the monochrome display
// adapter, shared by every display (terminal, window, pictures).
#pragma once

#include <cstdint>

namespace app {

/// What a monochrome monitor makes of one attribute byte.
struct MonochromeLook {
  bool visible = true;     // false: the cell shows as black (00h, 08h, 80h, 88h)
  bool reverse = false;    // dark character on a lit cell (70h)
  bool underline = false;  // foreground 1 on a black background (01h, 09h, ...)
  bool bright = false;     // the intensity bit (bit 3)
  bool blink = false;      // the blink bit (bit 7)
  friend bool operator==(const MonochromeLook&, const MonochromeLook&) = default;
};

/// The look of `attribute` on a monochrome monitor. Foreground and background black is
/// invisible; foreground black on background 7 is reverse video; foreground 1 with a black
/// background is underlined; every other combination is normal text. Bit 3 brightens the
/// character, bit 7 blinks the cell.
MonochromeLook MonochromeLookOf(uint8_t attribute);

}  // namespace app
