// Making the cell glyphs: the console font through its Unicode table, our own bitmaps for the
// characters it lacks.
#include "app/render/cell_font.h"

#include <algorithm>
#include <cstdio>

#include "app/render/cp437_unicode.h"
#include "app/render/own_glyphs.h"
#include "app/render/psf_font.h"

namespace app {
namespace {

constexpr int kBlank = 0x20;
constexpr int kNoBreakSpace = 0xFF;

}  // namespace

std::optional<CellFont> CellFont::FromPsf(int height, std::span<const uint8_t> psf,
                                          std::string* reason) {
  std::optional<PsfFont> font = PsfFont::Parse(psf, reason);
  if (!font) return std::nullopt;
  if (font->width() != 8 || font->height() != height) {
    *reason = "its glyphs are not 8x" + std::to_string(height);
    return std::nullopt;
  }
  if (!font->has_unicode_table()) {
    *reason = "it has no Unicode table";
    return std::nullopt;
  }

  CellFont cells(height);
  for (int code = 1; code < 256; ++code) {
    uint8_t* rows = &cells.rows_[code * height];
    const int glyph = font->GlyphFor(Cp437ToUnicode32(static_cast<uint8_t>(code)));
    bool drawn = false;
    for (int y = 0; glyph >= 0 && y < height; ++y) {
      for (int x = 0; x < 8; ++x) rows[y] |= (font->Pixel(glyph, x, y) ? 0x80 : 0) >> x;
      drawn = drawn || rows[y] != 0;
    }
    // A blank glyph for a character that is not a blank is as good as none.
    if (drawn || (glyph >= 0 && (code == kBlank || code == kNoBreakSpace))) continue;
    const std::vector<uint8_t> own = OwnGlyph(height, static_cast<uint8_t>(code));
    if (own.empty()) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02Xh", code);
      *reason = std::string("it has no glyph for character ") + hex;
      return std::nullopt;
    }
    std::copy(own.begin(), own.end(), rows);
  }
  return cells;  // code 0 stays blank
}

}  // namespace app
