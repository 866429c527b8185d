// The PNG renderer: glyphs of code page 437 taken from the console font through its Unicode
// table (seven of them from bitmaps of our own, which the font lacks), cells drawn in the VGA
// palette, files written with libpng.
#include "app/png/png_snapshot.h"

#include <png.h>
#include <sys/stat.h>

#include <cstdio>

#include "app/cp437_unicode.h"
#include "app/png/psf_font.h"
#include "app/vga_colours.h"

namespace app {
namespace {

constexpr char kFontPackage[] = "console-setup-linux";

// The code page 437 characters the font has no glyph for, drawn here.
struct OwnGlyph {
  uint8_t code;
  std::array<uint8_t, 8> rows;
};
constexpr OwnGlyph kOwnGlyphs[] = {
    {0x10, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},  // pointer right
    {0x11, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},  // pointer left
    {0x9E, {0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7}},  // peseta sign
    {0xA9, {0x00, 0x00, 0x00, 0xFC, 0xC0, 0xC0, 0x00, 0x00}},  // reversed not sign
    {0xEC, {0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00}},  // infinity
    {0xEF, {0x00, 0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x00}},  // intersection
    {0xF0, {0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00}},  // identical to
};

// The line-drawing characters whose eighth column a VGA repeats in the ninth.
constexpr uint8_t kFirstLineCharacter = 0xC0;
constexpr uint8_t kLastLineCharacter = 0xDF;

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool WellFormed(const pc::ScreenImage& screen) {
  return screen.rows > 0 && screen.columns > 0 &&
         screen.cells.size() == static_cast<size_t>(screen.rows) * screen.columns;
}

}  // namespace

std::vector<std::string> PngSnapshot::DefaultFontPaths() {
  return {"/usr/share/consolefonts/Uni2-VGA8.psf.gz", "/usr/share/consolefonts/Uni2-VGA8.psf"};
}

std::unique_ptr<PngSnapshot> PngSnapshot::Load(std::string* error, const std::string& font_path) {
  std::string path = font_path;
  if (path.empty()) {
    for (const std::string& candidate : DefaultFontPaths()) {
      if (FileExists(candidate)) {
        path = candidate;
        break;
      }
    }
    if (path.empty()) {
      *error = "the console font " + DefaultFontPaths().front() +
               " is missing; install the package " + kFontPackage;
      return nullptr;
    }
  }
  auto fail = [&](const std::string& reason) {
    *error = "cannot use the console font " + path + ": " + reason + "; install the package " +
             kFontPackage;
    return nullptr;
  };

  std::string reason;
  std::optional<PsfFont> font = PsfFont::Load(path, &reason);
  if (!font) return fail(reason);
  if (font->width() != 8 || font->height() != 8) return fail("its glyphs are not 8x8");
  if (!font->has_unicode_table()) return fail("it has no Unicode table");

  std::unique_ptr<PngSnapshot> snapshot(new PngSnapshot());
  for (int code = 1; code < 256; ++code) {
    const int glyph = font->GlyphFor(Cp437ToUnicode32(static_cast<uint8_t>(code)));
    std::array<uint8_t, 8>& rows = snapshot->glyphs_[code];
    if (glyph >= 0) {
      for (int y = 0; y < 8; ++y) {
        uint8_t bits = 0;
        for (int x = 0; x < 8; ++x) bits |= (font->Pixel(glyph, x, y) ? 0x80 : 0) >> x;
        rows[y] = bits;
      }
      continue;
    }
    bool own = false;
    for (const OwnGlyph& g : kOwnGlyphs) {
      if (g.code == code) {
        rows = g.rows;
        own = true;
      }
    }
    if (!own) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02Xh", code);
      return fail(std::string("it has no glyph for character ") + hex);
    }
  }
  return snapshot;  // code 0 stays blank
}

std::vector<uint8_t> PngSnapshot::Render(const pc::ScreenImage& screen) const {
  if (!WellFormed(screen)) return {};
  const int width = screen.columns * kCellWidth;
  const int height = screen.rows * kCellHeight;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  for (int row = 0; row < screen.rows; ++row) {
    for (int column = 0; column < screen.columns; ++column) {
      const pc::Cell& cell = screen.at(row, column);
      // Bit 7 is blink: the background takes bits 4 to 6 only, and the cell is drawn lit.
      const Rgb foreground = VgaColour(cell.attribute & 0x0F);
      const Rgb background = VgaColour(cell.attribute >> 4 & 0x07);
      const bool repeat_eighth =
          cell.character >= kFirstLineCharacter && cell.character <= kLastLineCharacter;
      const std::array<uint8_t, 8>& glyph = glyphs_[cell.character];
      for (int y = 0; y < kCellHeight; ++y) {
        const uint8_t bits = glyph[y];
        uint8_t* out =
            &pixels[((static_cast<size_t>(row) * kCellHeight + y) * width + column * kCellWidth) *
                    3];
        for (int x = 0; x < kCellWidth; ++x) {
          bool lit = x < 8 ? (bits >> (7 - x) & 1) != 0 : repeat_eighth && (bits & 1) != 0;
          const Rgb& colour = lit ? foreground : background;
          *out++ = colour.red;
          *out++ = colour.green;
          *out++ = colour.blue;
        }
      }
    }
  }
  return pixels;
}

bool PngSnapshot::Write(const pc::ScreenImage& screen, const std::string& path,
                        std::string* error) const {
  if (!WellFormed(screen)) {
    *error = "cannot write " + path + ": the screen image is malformed";
    return false;
  }
  const std::vector<uint8_t> pixels = Render(screen);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(screen.columns * kCellWidth);
  image.height = static_cast<png_uint_32>(screen.rows * kCellHeight);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) {
    *error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace app
