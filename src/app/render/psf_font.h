// Console fonts in the PSF1 and PSF2 formats with their Unicode tables: the glyphs that the
// pictures of the screen are drawn with, read from the font's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace app {

/// A bitmap console font and the Unicode characters each of its glyphs shows.
class PsfFont {
 public:
  /// Parses the bytes of a whole font file (uncompressed). On failure returns nothing and sets
  /// `*error` to a one-line reason; every field of the file is checked against its size.
  static std::optional<PsfFont> Parse(std::span<const uint8_t> file, std::string* error);

  int width() const { return width_; }
  int height() const { return height_; }
  int glyph_count() const { return glyph_count_; }
  bool has_unicode_table() const { return has_unicode_table_; }

  /// The glyph that shows `character` alone, or -1 when the font has none.
  int GlyphFor(char32_t character) const;

  /// Whether pixel (x, y) of glyph `glyph` is lit; x and y count from the top left.
  bool Pixel(int glyph, int x, int y) const;

 private:
  PsfFont() = default;

  // The header of each format; `glyphs_start` is where the bitmaps begin. A PSF2 header is
  // checked against the file: false with `*error` set when a field is out of range.
  void ReadPsf1Header(std::span<const uint8_t> file, size_t* glyphs_start);
  bool ReadPsf2Header(std::span<const uint8_t> file, size_t* glyphs_start, std::string* error);
  // The Unicode table from `at` to the end of the file: one entry a glyph.
  bool ReadUnicodeTable(std::span<const uint8_t> file, size_t at, bool psf2, std::string* error);

  int width_ = 0;
  int height_ = 0;
  int glyph_count_ = 0;
  int bytes_per_row_ = 0;
  bool has_unicode_table_ = false;
  std::vector<uint8_t> bitmaps_;  // glyph_count_ * height_ * bytes_per_row_
  std::unordered_map<char32_t, int> glyph_of_;
};

}  // namespace app
