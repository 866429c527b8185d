// PNG pictures of the emulated text screen: 9 x 8-pixel cells in the sixteen VGA colours,
// drawn with the 8x8 console font Uni2-VGA8 that Debian's console-setup-linux installs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/video/screen_capture.h"

namespace app {

/// Draws text screens as a VGA shows them and writes them as PNG files.
class PngSnapshot {
 public:
  static constexpr int kCellWidth = 9;
  static constexpr int kCellHeight = 8;

  /// Where the font is looked for when Load is given no path.
  static std::vector<std::string> DefaultFontPaths();

  /// Loads the glyphs of all 256 code page 437 characters from the font at `font_path`, or
  /// from the first of DefaultFontPaths() that exists when it is empty. Returns null and a
  /// one-line `*error` naming the package to install when the font is missing or unusable.
  static std::unique_ptr<PngSnapshot> Load(std::string* error, const std::string& font_path = "");

  /// The picture of `screen` as RGB bytes, row by row: columns * 9 by rows * 8 pixels; empty
  /// when the image's cells do not match its rows and columns.
  std::vector<uint8_t> Render(const pc::ScreenImage& screen) const;

  /// Writes the picture of `screen` to `path` as a PNG file; false and `*error` on failure.
  bool Write(const pc::ScreenImage& screen, const std::string& path, std::string* error) const;

 private:
  PngSnapshot() = default;

  // Eight rows a character, bit 7 the leftmost pixel.
  std::array<std::array<uint8_t, 8>, 256> glyphs_{};
};

}  // namespace app
