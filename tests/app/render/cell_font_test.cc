// The cell glyphs of the installed fonts: every code page 437 character drawn at every height,
// the half blocks where they belong.
#include "app/render/cell_font.h"

#include <string>

#include <gtest/gtest.h>

#include "app/font_files.h"

namespace app {
namespace {

bool Blank(const CellFont& font, int code) {
  for (int y = 0; y < font.height(); ++y) {
    if (font.Row(static_cast<uint8_t>(code), y) != 0) return false;
  }
  return true;
}

// Our own bitmaps fill every gap of the installed fonts: no character but the blanks is
// drawn blank.
TEST(CellFontTest, EveryCharacterHasAGlyphAtEveryHeight) {
  for (int height : {8, 14, 16}) {
    std::string error;
    std::optional<CellFont> font = LoadCellFont(height, &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(height, font->height());
    for (int code = 0; code < 256; ++code) {
      const bool blank_character = code == 0x00 || code == 0x20 || code == 0xFF;
      EXPECT_EQ(blank_character, Blank(*font, code)) << height << " lines, code " << code;
    }
  }
}

TEST(CellFontTest, HalfBlocksFillTheirHalfOfTheCell) {
  for (int height : {8, 14, 16}) {
    std::string error;
    std::optional<CellFont> font = LoadCellFont(height, &error);
    ASSERT_TRUE(font) << error;
    const int half = height / 2;
    for (int y = 0; y < height; ++y) {
      EXPECT_EQ(0xF0, font->Row(0xDD, y)) << height << " left half, row " << y;
      EXPECT_EQ(0x0F, font->Row(0xDE, y)) << height << " right half, row " << y;
      EXPECT_EQ(0xFF, font->Row(0xDB, y)) << height << " full block, row " << y;
      // The 14-line font splits its cell 7 and 7, the others 4/4 and 8/8.
      EXPECT_EQ(y < half ? 0xFF : 0x00, font->Row(0xDF, y)) << height << " upper half, row " << y;
      EXPECT_EQ(y < half ? 0x00 : 0xFF, font->Row(0xDC, y)) << height << " lower half, row " << y;
    }
  }
}

}  // namespace
}  // namespace app
