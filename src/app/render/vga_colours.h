// The sixteen VGA text colours and how they map onto a terminal's palette.
#pragma once

#include <cstdint>

namespace app {

/// A colour as red, green and blue, 0 to 255 each.
struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
};

/// The VGA text colour `index` (0-15: black, blue, green, cyan, red, magenta, brown, light
/// grey, then the bright eight); brown is AA5500h.
Rgb VgaColour(int index);

/// The colour of entry `index` (16-255) of the xterm 256-colour palette: the 6x6x6 cube, then
/// the grey ramp.
Rgb XtermColour(int index);

/// The entry of the xterm palette nearest to VGA colour `index`, from the cube and the grey
/// ramp (16-255); entries 0-15 are left out because terminals set them as they please.
int NearestXtermColour(int index);

/// The ANSI colour (0-7: black, red, green, yellow, blue, magenta, cyan, white) of the same
/// hue as VGA colour `index`; the bright half maps like the dark half.
int AnsiColour(int index);

}  // namespace app
