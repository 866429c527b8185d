// The glyphs a text cell is drawn with: all 256 code page 437 characters at one cell height,
// taken from a console font (Uni2-VGA8, Uni2-VGA14 or Uni2-VGA16 of Debian's
// console-setup-linux) through its Unicode table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace app {

/// The 256 glyphs of code page 437 at one height, eight pixels wide.
class CellFont {
 public:
  /// The glyphs of `height` lines (8, 14 or 16) from `psf`, the bytes of an uncompressed PSF
  /// font of 8x`height` glyphs with a Unicode table: each character through the font's Unicode
  /// table, those it lacks (or shows blank) from our own bitmaps, code 0 blank. Returns nothing
  /// and a one-line `*reason` when the font cannot give every character.
  static std::optional<CellFont> FromPsf(int height, std::span<const uint8_t> psf,
                                         std::string* reason);

  int height() const { return height_; }

  /// Row `y` (0 at the top) of the glyph of `code`: bit 7 the leftmost pixel.
  uint8_t Row(uint8_t code, int y) const { return rows_[code * height_ + y]; }

 private:
  explicit CellFont(int height) : height_(height), rows_(256 * height) {}

  int height_;
  std::vector<uint8_t> rows_;  // 256 glyphs of height_ rows
};

}  // namespace app
