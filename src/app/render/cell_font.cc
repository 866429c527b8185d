// Loading the cell glyphs: the console font through its Unicode table, our own bitmaps for
// the characters it lacks.
#include "app/render/cell_font.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "app/cp437_unicode.h"
#include "app/render/own_glyphs.h"
#include "app/render/psf_font.h"

namespace app {
namespace {

constexpr char kFontPackage[] = "console-setup-linux";
constexpr int kBlank = 0x20;
constexpr int kNoBreakSpace = 0xFF;

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

std::vector<std::string> CellFont::DefaultPaths(int height) {
  const std::string base = "/usr/share/consolefonts/Uni2-VGA" + std::to_string(height) + ".psf";
  return {base + ".gz", base};
}

std::optional<CellFont> CellFont::Load(int height, std::string* error,
                                       const std::string& font_path) {
  std::string path = font_path;
  if (path.empty()) {
    for (const std::string& candidate : DefaultPaths(height)) {
      if (FileExists(candidate)) {
        path = candidate;
        break;
      }
    }
    if (path.empty()) {
      *error = "the console font " + DefaultPaths(height).front() +
               " is missing; install the package " + kFontPackage;
      return std::nullopt;
    }
  }
  auto fail = [&](const std::string& reason) {
    *error = "cannot use the console font " + path + ": " + reason + "; install the package " +
             kFontPackage;
    return std::nullopt;
  };

  std::string reason;
  std::optional<PsfFont> font = PsfFont::Load(path, &reason);
  if (!font) return fail(reason);
  if (font->width() != 8 || font->height() != height) {
    return fail("its glyphs are not 8x" + std::to_string(height));
  }
  if (!font->has_unicode_table()) return fail("it has no Unicode table");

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
      return fail(std::string("it has no glyph for character ") + hex);
    }
    std::copy(own.begin(), own.end(), rows);
  }
  return cells;  // code 0 stays blank
}

}  // namespace app
