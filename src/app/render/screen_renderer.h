// The picture of the emulated text screen as a monitor shows it: 9-pixel-wide cells with the
// font of the mode's character height, the sixteen VGA colours, or one phosphor colour by the
// monochrome adapter's attribute rules when the display is monochrome.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "app/render/cell_font.h"
#include "app/render/phosphor.h"
#include "pc/video/screen_capture.h"

namespace app {

/// A picture as RGB bytes, row by row, three bytes a pixel.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

/// Draws text screens: what the PNG pictures hold and the window shows.
class ScreenRenderer {
 public:
  static constexpr int kCellWidth = 9;
  /// The cell heights of the fonts a renderer is made with.
  static constexpr int kFontHeights[] = {8, 14, 16};

  /// Draws with `fonts`, one of each of kFontHeights in that order; monochrome screens in
  /// `phosphor`.
  ScreenRenderer(Phosphor phosphor, std::vector<CellFont> fonts)
      : phosphor_(phosphor), fonts_(std::move(fonts)) {}

  /// The picture of `screen`: columns * 9 by rows * the cell height, where the cell height is
  /// the screen's character height (8, 14 or 16; the nearest of them for another). The ninth
  /// column repeats the eighth for the line characters C0h to DFh. Blinking cells show their
  /// character when `blink_lit`, only their background otherwise. Empty when the image's cells
  /// do not match its rows and columns.
  Frame Render(const pc::ScreenImage& screen, bool blink_lit = true) const;

 private:
  const CellFont& FontFor(int char_height) const;

  Phosphor phosphor_;
  std::vector<CellFont> fonts_;  // by height, smallest first
};

}  // namespace app
