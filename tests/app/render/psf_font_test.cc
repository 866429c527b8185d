// PSF1 and PSF2 fonts: small fonts built in memory, and fonts that are damaged or cut short.
#include "app/render/psf_font.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace app {
namespace {

void PutLe32(std::vector<uint8_t>& d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutLe16(std::vector<uint8_t>& d, uint16_t v) {
  d.push_back(static_cast<uint8_t>(v));
  d.push_back(static_cast<uint8_t>(v >> 8));
}

// 256 glyphs of height 2; glyph g has rows g and 0x80. Glyph 1 shows U+263A, and after a
// sequence marker the pair U+0041 U+030A (which must not map on its own); glyph 2 shows 'A'.
std::vector<uint8_t> Psf1Font() {
  std::vector<uint8_t> d = {0x36, 0x04, 0x02, 2};
  for (int g = 0; g < 256; ++g) {
    d.push_back(static_cast<uint8_t>(g));
    d.push_back(0x80);
  }
  for (int g = 0; g < 256; ++g) {
    if (g == 1) {
      for (uint16_t v : {0x263A, 0xFFFE, 0x0041, 0x030A}) PutLe16(d, v);
    }
    if (g == 2) PutLe16(d, 'A');
    PutLe16(d, 0xFFFF);
  }
  return d;
}

// Three glyphs 10 pixels wide and 3 high (two bytes a row); glyph 2 shows U+2302 in UTF-8.
std::vector<uint8_t> Psf2Font() {
  std::vector<uint8_t> d = {0x72, 0xB5, 0x4A, 0x86};
  PutLe32(d, 0);   // version
  PutLe32(d, 32);  // header size
  PutLe32(d, 1);   // flags: Unicode table
  PutLe32(d, 3);   // glyphs
  PutLe32(d, 6);   // bytes a glyph
  PutLe32(d, 3);   // height
  PutLe32(d, 10);  // width
  for (int g = 0; g < 3; ++g) {
    for (uint8_t b : {0x80, 0x40, 0x00, 0x00, 0x00, 0x40}) d.push_back(static_cast<uint8_t>(b + g));
  }
  d.insert(d.end(), {'x', 0xFF, 'y', 0xFF, 0xE2, 0x8C, 0x82, 0xFF});
  return d;
}

TEST(PsfFontTest, ReadsPsf1GlyphsAndUnicodeTable) {
  std::string error;
  auto font = PsfFont::Parse(Psf1Font(), &error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(8, font->width());
  EXPECT_EQ(2, font->height());
  EXPECT_EQ(256, font->glyph_count());
  EXPECT_EQ(1, font->GlyphFor(0x263A));
  EXPECT_EQ(2, font->GlyphFor('A')) << "a character inside a sequence does not map alone";
  EXPECT_EQ(-1, font->GlyphFor('B'));
  // Glyph 5: rows 05h and 80h.
  EXPECT_TRUE(font->Pixel(5, 5, 0));
  EXPECT_TRUE(font->Pixel(5, 7, 0));
  EXPECT_FALSE(font->Pixel(5, 6, 0));
  EXPECT_TRUE(font->Pixel(5, 0, 1));
  EXPECT_FALSE(font->Pixel(5, 0, 2)) << "outside the glyph";
  EXPECT_FALSE(font->Pixel(256, 0, 0));
}

TEST(PsfFontTest, ReadsPsf2WideGlyphsAndUtf8Table) {
  std::string error;
  auto font = PsfFont::Parse(Psf2Font(), &error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(10, font->width());
  EXPECT_EQ(3, font->height());
  EXPECT_EQ(0, font->GlyphFor('x'));
  EXPECT_EQ(2, font->GlyphFor(0x2302));
  // Glyph 2, row 0: bytes 82h 42h; pixel 9 is bit 6 of the second byte.
  EXPECT_TRUE(font->Pixel(2, 0, 0));
  EXPECT_TRUE(font->Pixel(2, 6, 0));
  EXPECT_TRUE(font->Pixel(2, 9, 0));
  EXPECT_FALSE(font->Pixel(2, 8, 0));
}

TEST(PsfFontTest, DamagedFontsAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"not a font", {'h', 'e', 'l', 'l', 'o'}});
  std::vector<uint8_t> d = Psf1Font();
  cases.push_back({"psf1 glyphs cut", {d.begin(), d.begin() + 300}});
  cases.push_back({"psf1 table cut", {d.begin(), d.end() - 1}});
  d[3] = 0;
  cases.push_back({"psf1 height 0", d});
  d = Psf2Font();
  cases.push_back({"psf2 header cut", {d.begin(), d.begin() + 20}});
  cases.push_back({"psf2 glyphs cut", {d.begin(), d.begin() + 40}});
  cases.push_back({"psf2 table cut", {d.begin(), d.end() - 1}});
  std::vector<uint8_t> bad_utf8 = d;
  bad_utf8[bad_utf8.size() - 3] = 0x20;  // E2h followed by a non-continuation byte
  cases.push_back({"psf2 malformed utf-8", bad_utf8});
  std::vector<uint8_t> field = d;
  field[8] = 0xFF;  // header size beyond the file
  cases.push_back({"psf2 header size", field});
  field = d;
  field[20] = 5;  // bytes a glyph do not match 3 rows of 2 bytes
  cases.push_back({"psf2 glyph bytes", field});
  field = d;
  field[19] = 0x80;  // 2^31 glyphs
  cases.push_back({"psf2 glyph count", field});
  field = d;
  field[31] = 0x01;  // width 2^24 + 10
  cases.push_back({"psf2 width", field});
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(PsfFont::Parse(c.data, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(std::string::npos, error.find('\n')) << c.name;
  }
}

}  // namespace
}  // namespace app
