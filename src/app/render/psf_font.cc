// PSF1 and PSF2 fonts: the header checked field by field against the file's size, the glyph
// bitmaps, and the Unicode table that says which characters each glyph shows.
#include "app/render/psf_font.h"

#include <cstddef>
#include <string_view>

#include "app/render/cp437_unicode.h"

namespace app {
namespace {

// Turns the bytes of a PSF1 or PSF2 font into glyph bitmaps and a map from character to glyph
// number. Parse tells the formats apart by their magic bytes, lets the matching header reader set
// the dimensions, copies the bitmaps and then reads the Unicode table behind them. The order
// matters, because each step relies on sizes set by the one before. Lookups work on the copied
// data, so the file's bytes may go once Parse returns.
constexpr int kMaxGlyphs = 65536;
constexpr int kMaxGlyphSide = 64;

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeTable = 0x02;
constexpr uint8_t kPsf1ModeSequences = 0x04;
constexpr uint16_t kPsf1Separator = 0xFFFF;  // ends a glyph's entry
constexpr uint16_t kPsf1Sequence = 0xFFFE;   // starts its character sequences

constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr size_t kPsf2HeaderSize = 32;
constexpr uint32_t kPsf2FlagTable = 0x01;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2Sequence = 0xFE;

// Little-endian, with `at + 3` in range as a precondition. The top byte is made unsigned first,
// since as an int a value of 80h or more would be shifted into the sign bit.
uint32_t Le32(std::span<const uint8_t> d, size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

}  // namespace

// Relies on Parse having seen at least four bytes. It cannot fail, so a height of 0 is left for
// Parse to refuse.
void PsfFont::ReadPsf1Header(std::span<const uint8_t> d, size_t* glyphs_start) {
  const uint8_t mode = d[2];
  width_ = 8;
  height_ = d[3];
  bytes_per_row_ = 1;
  glyph_count_ = mode & kPsf1Mode512 ? 512 : 256;
  has_unicode_table_ = (mode & (kPsf1ModeTable | kPsf1ModeSequences)) != 0;
  *glyphs_start = 4;
}

bool PsfFont::ReadPsf2Header(std::span<const uint8_t> d, size_t* glyphs_start, std::string* error) {
  const uint32_t header_size = Le32(d, 8);
  const uint32_t flags = Le32(d, 12);
  const uint32_t count = Le32(d, 16);
  const uint32_t glyph_size = Le32(d, 20);
  const uint32_t height = Le32(d, 24);
  const uint32_t width = Le32(d, 28);
  if (header_size < kPsf2HeaderSize || header_size > d.size()) {
    *error = "the PSF2 header size is out of range";
    return false;
  }
  if (count == 0 || count > kMaxGlyphs) {
    *error = "the glyph count is out of range";
    return false;
  }
  // These limits make the casts to int lossless and hold the bitmaps to 65536 * 64 * 8 bytes, 32
  // MiB.
  if (width == 0 || width > kMaxGlyphSide || height == 0 || height > kMaxGlyphSide) {
    *error = "the glyph size is out of range";
    return false;
  }
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  // Rows are padded to whole bytes: a width of 9 takes (9 + 7) / 8 = 2.
  bytes_per_row_ = (width_ + 7) / 8;
  if (glyph_size != height * static_cast<uint32_t>(bytes_per_row_)) {
    *error = "the glyph byte count does not match the glyph size";
    return false;
  }
  glyph_count_ = static_cast<int>(count);
  has_unicode_table_ = (flags & kPsf2FlagTable) != 0;
  *glyphs_start = header_size;
  return true;
}

bool PsfFont::ReadUnicodeTable(std::span<const uint8_t> d, size_t at, bool psf2,
                               std::string* error) {
  // One entry a glyph: its single characters, then optional sequences, then a separator.
  const size_t end = d.size();
  const std::string_view table(reinterpret_cast<const char*>(d.data()), end);
  for (int glyph = 0; glyph < glyph_count_; ++glyph) {
    bool in_sequence = false;
    bool ended = false;
    while (at < end && !ended) {
      char32_t value = 0;
      bool character = false;
      if (!psf2) {
        // A single leftover byte is no 16-bit value; leaving with `ended` false reports a
        // truncated table.
        if (end - at < 2) break;
        value = d[at] | d[at + 1] << 8;
        at += 2;
        ended = value == kPsf1Separator;
        in_sequence = in_sequence || value == kPsf1Sequence;
        character = !ended && value != kPsf1Sequence;
      } else if (d[at] == kPsf2Separator || d[at] == kPsf2Sequence) {
        // FEh and FFh never occur in UTF-8, so testing for them before decoding cannot split a
        // character.
        ended = d[at] == kPsf2Separator;
        in_sequence = in_sequence || d[at] == kPsf2Sequence;
        ++at;
      } else if (!DecodeUtf8(table, &at, &value)) {
        *error = "the Unicode table holds a malformed character";
        return false;
      } else {
        character = true;
      }
      // Characters inside sequences are read past but not mapped. For a character listed twice,
      // emplace keeps the first glyph.
      if (character && !in_sequence) glyph_of_.emplace(value, glyph);
    }
    if (!ended) {
      *error = "the Unicode table is truncated";
      return false;
    }
  }
  return true;
}

std::optional<PsfFont> PsfFont::Parse(std::span<const uint8_t> d, std::string* error) {
  PsfFont font;
  size_t glyphs_start = 0;
  const bool psf1 = d.size() >= 4 && d[0] == kPsf1Magic[0] && d[1] == kPsf1Magic[1];
  const bool psf2 = d.size() >= kPsf2HeaderSize && d[0] == kPsf2Magic[0] && d[1] == kPsf2Magic[1] &&
                    d[2] == kPsf2Magic[2] && d[3] == kPsf2Magic[3];
  if (!psf1 && !psf2) {
    *error = "not a PSF font";
    return std::nullopt;
  }
  if (psf1) {
    font.ReadPsf1Header(d, &glyphs_start);
  } else if (!font.ReadPsf2Header(d, &glyphs_start, error)) {
    return std::nullopt;
  }
  if (font.height_ == 0) {
    *error = "the glyph height is 0";
    return std::nullopt;
  }
  const size_t glyph_bytes =
      static_cast<size_t>(font.glyph_count_) * font.height_ * font.bytes_per_row_;
  // Both header readers leave `glyphs_start` within the file, so the subtraction cannot wrap.
  if (d.size() - glyphs_start < glyph_bytes) {
    *error = "the glyph data is truncated";
    return std::nullopt;
  }
  font.bitmaps_.assign(d.begin() + glyphs_start, d.begin() + glyphs_start + glyph_bytes);
  if (font.has_unicode_table_ &&
      !font.ReadUnicodeTable(d, glyphs_start + glyph_bytes, psf2, error)) {
    return std::nullopt;
  }
  return font;
}

int PsfFont::GlyphFor(char32_t character) const {
  auto found = glyph_of_.find(character);
  return found == glyph_of_.end() ? -1 : found->second;
}

bool PsfFont::Pixel(int glyph, int x, int y) const {
  if (glyph < 0 || glyph >= glyph_count_ || x < 0 || x >= width_ || y < 0 || y >= height_) {
    return false;
  }
  // With 12x16 glyphs of two bytes a row, pixel (9, 3) of glyph 1 is in row (16 + 3) * 2 = 38,
  // byte 39, shifted right by 6.
  const size_t row = (static_cast<size_t>(glyph) * height_ + y) * bytes_per_row_;
  return (bitmaps_[row + x / 8] >> (7 - x % 8) & 1) != 0;
}

}  // namespace app
