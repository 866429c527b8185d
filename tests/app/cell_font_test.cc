// The cell glyphs: every code page 437 character drawn at every height, the half blocks where
// they belong, and fonts that are missing, damaged or of the wrong size.
#include "app/render/cell_font.h"

#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace app {
namespace {

using testing_support::RunCommand;
using testing_support::ShellQuote;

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
    std::optional<CellFont> font = CellFont::Load(height, &error);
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
    std::optional<CellFont> font = CellFont::Load(height, &error);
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

TEST(CellFontTest, UnusableFontsGiveOneLineNamingThePackage) {
  testing_support::TempDir dir;
  const std::string installed = CellFont::DefaultPaths(8).front();
  std::string font, packed;
  ASSERT_EQ(0, RunCommand("gzip -dc " + ShellQuote(installed), &font));
  ASSERT_GT(font.size(), 4100u);
  ASSERT_EQ(0, RunCommand("cat " + ShellQuote(installed), &packed));

  std::string error;
  EXPECT_TRUE(CellFont::Load(8, &error, dir.File("plain.psf", font).string())) << error;

  std::string tall = font;
  tall[3] = 4;  // 8x4 glyphs
  std::string no_table = font;
  no_table[2] = 0x01;
  std::string bad_magic = font;
  bad_magic[0] = 0x00;
  const struct {
    const char* name;
    std::string content;
    int height = 8;
  } cases[] = {
      {"empty.psf", ""},
      {"magic.psf", bad_magic},
      {"glyphs.psf", font.substr(0, 2000)},
      {"table.psf", font.substr(0, font.size() - 3)},
      {"notable.psf", no_table},
      {"tall.psf", tall},
      {"cut.psf.gz", packed.substr(0, packed.size() / 2)},
      {"height.psf", font, 16},  // an 8-line font where 16 lines are wanted
  };
  for (const auto& c : cases) {
    const auto path = dir.File(c.name, c.content);
    EXPECT_FALSE(CellFont::Load(c.height, &error, path.string())) << c.name;
    EXPECT_NE(std::string::npos, error.find("console-setup-linux")) << c.name << ": " << error;
    EXPECT_EQ(std::string::npos, error.find('\n')) << c.name;
  }
  EXPECT_FALSE(CellFont::Load(8, &error, (dir.path() / "missing.psf.gz").string()));
  EXPECT_NE(std::string::npos, error.find("console-setup-linux")) << error;
}

}  // namespace
}  // namespace app
