// Our own glyphs: the characters that Uni2-VGA8, Uni2-VGA14 and Uni2-VGA16 have no glyph (or a
// blank one) for, drawn in the style of the rest of each font. Each glyph is its rows in hex, top
// row first.
#include "app/render/own_glyphs.h"

#include <string_view>

namespace app {
namespace {

struct HexGlyph {
  uint8_t code;
  std::string_view rows;
};

constexpr HexGlyph kGlyphs8[] = {
    {0x10, "80E0F8FEF8E08000"},  // pointer right
    {0x11, "020E3EFE3E0E0200"},  // pointer left
    {0x9E, "F8CCCCFAC6CFC6C7"},  // peseta sign
    {0xA9, "000000FCC0C00000"},  // reversed not sign
    {0xEC, "00007EDBDB7E0000"},  // infinity
    {0xEF, "0078CCCCCCCCCC00"},  // intersection
    {0xF0, "00FE00FE00FE0000"},  // identical to
};

constexpr HexGlyph kGlyphs14[] = {
    {0x14, "007FDBDBDB7B1B1B1B1B1B000000"},  // pilcrow (the font's glyph is blank)
    {0x10, "000080C0F0FCFEFCF0C080000000"},  // pointer right
    {0x11, "000002061E7EFE7E1E0602000000"},  // pointer left
    {0x9E, "0000F8CCCCF8C4CCDECCCCC70000"},  // peseta sign
    {0xA9, "000000000000FEC0C0C000000000"},  // reversed not sign
    {0xEC, "00000000006CD6D66C0000000000"},  // infinity
    {0xEF, "000000386CC6C6C6C6C6C6000000"},  // intersection
    {0xF0, "00000000FE0000FE0000FE000000"},  // identical to
    {0xFC, "0000D86C6C6C6C00000000000000"},  // superscript n
};

constexpr HexGlyph kGlyphs16[] = {
    {0x01, "00007E81A58181BD9981817E00000000"},  // white smiling face
    {0x02, "00007EFFDBFFFFC3E7FFFF7E00000000"},  // black smiling face
    {0x03, "000000006CFEFEFEFE7C381000000000"},  // heart
    {0x05, "000000183C3CE7E7E718183C00000000"},  // club
    {0x06, "000000183C7EFFFF7E18183C00000000"},  // spade
    {0x08, "FFFFFFFFFFFFE7C3C3E7FFFFFFFFFFFF"},  // inverse bullet
    {0x09, "00000000003C664242663C0000000000"},  // circle
    {0x0A, "FFFFFFFFFFC399BDBD99C3FFFFFFFFFF"},  // inverse circle
    {0x0B, "00001E060A1278CCCCCCCC7800000000"},  // male sign
    {0x0C, "00003C666666663C187E181800000000"},  // female sign
    {0x0D, "0000181C1E1B19181878F87000000000"},  // eighth note
    {0x0E, "00007F637F63636367EFF76600000000"},  // beamed notes
    {0x0F, "0000001818DB3CE73CDB181800000000"},  // sun
    {0x10, "00000080C0F0FCFEFCF0C08000000000"},  // pointer right
    {0x11, "00000002061E7EFE7E1E060200000000"},  // pointer left
    {0x12, "0000183C7E1818187E3C180000000000"},  // up down arrow
    {0x16, "000000000000000000FEFEFEFE000000"},  // black rectangle
    {0x17, "0000183C7E1818187E3C187E00000000"},  // up down arrow with base
    {0x1C, "000000000000C0C0C0FE000000000000"},  // right angle
    {0x1D, "00000000002466FF6624000000000000"},  // left right arrow
    {0x7F, "0000000010386CC6C6C6FE0000000000"},  // house
    {0xB2, "EEBBEEBBEEBBEEBBEEBBEEBBEEBBEEBB"},  // dark shade
    {0xDC, "0000000000000000FFFFFFFFFFFFFFFF"},  // lower half block
    {0xDD, "F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0"},  // left half block
    {0xDE, "0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F"},  // right half block
    {0xDF, "FFFFFFFFFFFFFFFF0000000000000000"},  // upper half block
};

template <size_t kCount>
constexpr bool EveryGlyphHasRows(const HexGlyph (&glyphs)[kCount], size_t rows) {
  for (const HexGlyph& glyph : glyphs) {
    if (glyph.rows.size() != 2 * rows) return false;
  }
  return true;
}
static_assert(EveryGlyphHasRows(kGlyphs8, 8));
static_assert(EveryGlyphHasRows(kGlyphs14, 14));
static_assert(EveryGlyphHasRows(kGlyphs16, 16));

int HexDigit(char c) {
  return c <= '9' ? c - '0' : c - 'A' + 10;
}

template <size_t kCount>
std::vector<uint8_t> Find(const HexGlyph (&glyphs)[kCount], uint8_t code) {
  std::vector<uint8_t> rows;
  for (const HexGlyph& glyph : glyphs) {
    if (glyph.code != code) continue;
    for (size_t i = 0; i + 1 < glyph.rows.size(); i += 2) {
      rows.push_back(
          static_cast<uint8_t>(HexDigit(glyph.rows[i]) << 4 | HexDigit(glyph.rows[i + 1])));
    }
  }
  return rows;
}

}  // namespace

std::vector<uint8_t> OwnGlyph(int height, uint8_t code) {
  switch (height) {
    case 8: return Find(kGlyphs8, code);
    case 14: return Find(kGlyphs14, code);
    case 16: return Find(kGlyphs16, code);
    default: return {};
  }
}

}  // namespace app
