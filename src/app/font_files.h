// The console fonts on the host: the files of Debian's console-setup-linux in
// /usr/share/consolefonts, gzip-compressed or plain, read into the pixel renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/render/cell_font.h"
#include "app/render/phosphor.h"
#include "app/render/screen_renderer.h"

namespace app {

/// Reads the font file at `path`, compressed with gzip or not, into `*bytes`; false with a
/// one-line `*reason` when it cannot be read or is too large for a console font.
bool ReadFontFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* reason);

/// The font files looked for when LoadCellFont is given no path, for cells of `height` lines.
std::vector<std::string> CellFontPaths(int height);

/// The glyphs of `height` lines (see CellFont::FromPsf) from the font at `font_path`, or from
/// the first of CellFontPaths(height) that exists when it is empty. Returns nothing and a
/// one-line `*error` naming the package to install when the font is missing or unusable.
std::optional<CellFont> LoadCellFont(int height, std::string* error,
                                     const std::string& font_path = "");

/// A renderer with the installed fonts of every height it draws; null and a one-line `*error`
/// naming the package to install when one is missing or unusable. Monochrome screens are drawn
/// in `phosphor`.
std::unique_ptr<ScreenRenderer> LoadScreenRenderer(Phosphor phosphor, std::string* error);

}  // namespace app
