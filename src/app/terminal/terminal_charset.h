// Code page 437 for a terminal outside a UTF-8 locale: lines, boxes, blocks, shades and arrows
// from the terminal's line-drawing set, everything else as the nearest printable ASCII.
#pragma once

#include <cstdint>

namespace app {

/// How a terminal that cannot write Unicode shows one code page 437 byte.
struct NarrowGlyph {
  char acs = 0;      // a line-drawing character: its ncurses ACS code ('q' for ACS_HLINE), or 0
  char ascii = '?';  // the nearest printable ASCII (for a terminal without line drawing too)
};

/// The glyph of `code`. Single and double lines both become the single lines of the ACS set,
/// blocks ACS_BLOCK, shades ACS_CKBOARD, arrows and pointers the ACS arrows; a letter with an
/// accent is the letter without it; "?" only where nothing comes close. Code 0 is a blank.
NarrowGlyph NarrowGlyphOf(uint8_t code);

}  // namespace app
