// Drawing cells: the glyph's rows as nine-pixel masks, each cell's colours from its attribute
// (the VGA palette, or a phosphor by the monochrome rules), blink and underline applied.
#include "app/render/screen_renderer.h"

#include <cstdlib>

#include "app/render/monochrome.h"

namespace app {
namespace {

// The line-drawing characters whose eighth column the adapter repeats in the ninth.
constexpr uint8_t kFirstLineCharacter = 0xC0;
constexpr uint8_t kLastLineCharacter = 0xDF;
constexpr uint16_t kWholeRow = 0x1FF;  // all nine columns

// How one cell is drawn.
struct CellLook {
  Rgb foreground;
  Rgb background;
  bool glyph = true;       // false: the character is hidden (blink off, invisible)
  bool underline = false;  // the underline scan line is lit across the cell
};

CellLook ColourLook(uint8_t attribute, bool blink_lit) {
  // Bit 7 is blink: the background takes bits 4 to 6 only.
  CellLook look{VgaColour(attribute & 0x0F), VgaColour(attribute >> 4 & 0x07)};
  look.glyph = blink_lit || (attribute & 0x80) == 0;
  return look;
}

CellLook MonochromeCellLook(uint8_t attribute, bool blink_lit, Phosphor phosphor) {
  const MonochromeLook mono = MonochromeLookOf(attribute);
  CellLook look;
  if (!mono.visible) {
    look.glyph = false;
  } else if (mono.reverse) {
    look.background = PhosphorColour(phosphor, false);
  } else {
    look.foreground = PhosphorColour(phosphor, mono.bright);
  }
  look.underline = mono.visible && mono.underline;
  if (mono.blink && !blink_lit) look.glyph = look.underline = false;
  return look;
}

// The scan line a monochrome adapter underlines on: the last of a 14-line cell, the
// fourteenth of a 16-line one (where the fonts put the underscore).
int UnderlineRow(int cell_height) {
  return cell_height == 16 ? 13 : cell_height - 1;
}

bool WellFormed(const pc::ScreenImage& screen) {
  return screen.rows > 0 && screen.columns > 0 &&
         screen.cells.size() == static_cast<size_t>(screen.rows) * screen.columns;
}

}  // namespace

const CellFont& ScreenRenderer::FontFor(int char_height) const {
  const CellFont* nearest = &fonts_.front();
  for (const CellFont& font : fonts_) {
    if (std::abs(font.height() - char_height) < std::abs(nearest->height() - char_height)) {
      nearest = &font;
    }
  }
  return *nearest;
}

Frame ScreenRenderer::Render(const pc::ScreenImage& screen, bool blink_lit) const {
  if (!WellFormed(screen)) return {};
  const CellFont& font = FontFor(screen.char_height);
  const int cell_height = font.height();
  const int underline_row = UnderlineRow(cell_height);
  Frame frame{screen.columns * kCellWidth, screen.rows * cell_height, {}};
  frame.rgb.resize(static_cast<size_t>(frame.width) * frame.height * 3);
  for (int row = 0; row < screen.rows; ++row) {
    for (int column = 0; column < screen.columns; ++column) {
      const pc::Cell& cell = screen.at(row, column);
      const CellLook look = screen.monochrome
                                ? MonochromeCellLook(cell.attribute, blink_lit, phosphor_)
                                : ColourLook(cell.attribute, blink_lit);
      const bool repeat_eighth =
          cell.character >= kFirstLineCharacter && cell.character <= kLastLineCharacter;
      for (int y = 0; y < cell_height; ++y) {
        uint16_t lit = 0;  // bit 8 the leftmost of the nine columns
        if (look.glyph) {
          const uint8_t bits = font.Row(cell.character, y);
          lit = static_cast<uint16_t>(bits << 1 | (repeat_eighth ? bits & 1 : 0));
        }
        if (look.underline && y == underline_row) lit = kWholeRow;
        uint8_t* out = &frame.rgb[((static_cast<size_t>(row) * cell_height + y) * frame.width +
                                   column * kCellWidth) *
                                  3];
        for (int x = kCellWidth - 1; x >= 0; --x) {
          const Rgb& colour = (lit >> x & 1) ? look.foreground : look.background;
          *out++ = colour.red;
          *out++ = colour.green;
          *out++ = colour.blue;
        }
      }
    }
  }
  return frame;
}

}  // namespace app
