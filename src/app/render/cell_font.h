// The glyphs a text cell is drawn with: all 256 code page 437 characters at one cell height,
// from the console fonts Uni2-VGA8, Uni2-VGA14 and Uni2-VGA16 of Debian's console-setup-linux.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// The 256 glyphs of code page 437 at one height, eight pixels wide.
class CellFont {
 public:
  /// The font files looked for when Load is given no path, for cells of `height` lines.
  static std::vector<std::string> DefaultPaths(int height);

  /// Loads the glyphs of `height` lines (8, 14 or 16) from the font at `font_path`, or from the
  /// first of DefaultPaths(height) that exists when it is empty: each character through the
  /// font's Unicode table, those it lacks (or shows blank) from our own bitmaps, code 0 blank.
  /// Returns nothing and a one-line `*error` naming the package to install when the font is
  /// missing or unusable.
  static std::optional<CellFont> Load(int height, std::string* error,
                                      const std::string& font_path = "");

  int height() const { return height_; }

  /// Row `y` (0 at the top) of the glyph of `code`: bit 7 the leftmost pixel.
  uint8_t Row(uint8_t code, int y) const { return rows_[code * height_ + y]; }

 private:
  explicit CellFont(int height) : height_(height), rows_(256 * height) {}

  int height_;
  std::vector<uint8_t> rows_;  // 256 glyphs of height_ rows
};

}  // namespace app
