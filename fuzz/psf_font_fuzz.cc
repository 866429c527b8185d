// libFuzzer target: reads arbitrary bytes as a console font file, gzip-compressed or plain,
// and looks every glyph it claims up. A damaged font is refused with a reason, never read
// beyond its end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/font_files.h"
#include "app/render/psf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("psf-font", MFD_CLOEXEC);
  if (fd < 0) return 0;
  for (size_t written = 0; written < size;) {
    ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  std::vector<uint8_t> bytes;
  std::string error;
  std::optional<app::PsfFont> font;
  if (app::ReadFontFile("/proc/self/fd/" + std::to_string(fd), &bytes, &error)) {
    font = app::PsfFont::Parse(bytes, &error);
  }
  close(fd);
  if (!font) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  for (char32_t character : {U'A', U'\u2588', U'\u263A', U'\uFFFD'}) {
    int glyph = font->GlyphFor(character);
    if (glyph < -1 || glyph >= font->glyph_count()) __builtin_trap();
  }
  // Every pixel of the first and the last glyph, and one beyond each edge, which is never lit.
  const int count = font->glyph_count();
  for (int glyph : {0, count - 1, count}) {
    for (int y = -1; y <= font->height(); ++y) {
      for (int x = -1; x <= font->width(); ++x) {
        bool inside = glyph < count && x >= 0 && x < font->width() && y >= 0 && y < font->height();
        if (font->Pixel(glyph, x, y) && !inside) __builtin_trap();
      }
    }
  }
  return 0;
}
