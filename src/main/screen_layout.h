// Where the listing and the panels stand on the 80x50 screen: the boxes with their shadows,
// the area of the please-wait message, and the number of entries a listing page shows.
#pragma once

#include <cstdint>

#include "screen/text_writer.h"

namespace main_program {

/// A rectangle of cells: rows top to bottom, `width` cells from column `left` (from 1).
struct Area {
  int16_t top;
  int16_t bottom;
  int16_t left;
  int16_t width;
};

/// A box: its area filled with blanks in `attribute`, drawn after its black shadow.
struct Box {
  Area area;
  int16_t attribute;
  Area shadow;
};

inline constexpr Box kTableBox{{2, 44, 4, 38}, 64, {3, 45, 6, 37}};
inline constexpr Box kSpaceAnalysisBox{{4, 19, 46, 32}, 48, {5, 20, 48, 31}};
inline constexpr Box kAveragesBox{{23, 43, 46, 32}, 32, {24, 44, 48, 31}};

/// The please-wait image's message box, painted over in its own dark grey at the end of the
/// survey.
inline constexpr Area kMessageArea{14, 24, 25, 46};
inline constexpr int16_t kMessageBackground = 8;

/// Page 1 of the listing shows the root and the next kEntriesPerPage entries; every later page
/// the next kEntriesPerPage.
inline constexpr int kEntriesPerPage = 38;

/// Draws the shadow of `box`, then the box.
inline void DrawBox(screen::TextWriter& writer, const Box& box) {
  const Area& shadow = box.shadow;
  const Area& area = box.area;
  screen::FillShadow(writer, shadow.top, shadow.bottom, shadow.left, shadow.width);
  screen::FillBox(writer, area.top, area.bottom, area.left, area.width, box.attribute);
}

}  // namespace main_program
