// The frame of a text screen: its size by the character width and height, the ninth column, the VGA
// palette and blink, and the monochrome monitor's rules in each phosphor.
#include "app/render/screen_renderer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/font_files.h"
#include "support/text_screen.h"

namespace app {
namespace {

using testing_support::BlankScreen;
using testing_support::Put;

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xAA0000;
constexpr uint32_t kGrey = 0xAAAAAA;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint8_t kFullBlock = 0xDB;

uint32_t At(const Frame& frame, int x, int y) {
  const uint8_t* p = &frame.rgb[(static_cast<size_t>(y) * frame.width + x) * 3];
  return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

std::unique_ptr<ScreenRenderer> LoadRenderer(Phosphor phosphor = Phosphor::kWhite) {
  std::string error;
  std::unique_ptr<ScreenRenderer> renderer = LoadScreenRenderer(phosphor, &error);
  EXPECT_TRUE(renderer) << error;
  return renderer;
}

TEST(ScreenRendererTest, CellSizeFollowsTheCharacterWidthAndHeight) {
  const struct {
    int rows, char_height, char_width;
    int width, height;  // of the frame
  } cases[] = {
      {25, 16, 9, 720, 400},  // VGA at 80x25: the 8x16 font
      {50, 8, 9, 720, 400},   // VGA at 80x50: the 8x8 font
      {25, 14, 9, 720, 350},  // monochrome adapter, Hercules, EGA on a monochrome display
      {25, 14, 8, 640, 350},  // EGA on a colour display
      {43, 8, 8, 640, 344},   // EGA with the 8x8 font
      {25, 8, 8, 640, 200},   // CGA
      {25, 12, 9, 720, 350},  // another height: the nearest font
      {25, 15, 9, 720, 350},  {25, 11, 8, 640, 200}, {25, 0, 9, 720, 200},
      {25, 32, 9, 720, 400},  {25, 16, 0, 720, 400},  // another width: nine
      {25, 16, 10, 720, 400},
  };
  auto renderer = LoadRenderer();
  ASSERT_TRUE(renderer);
  for (const auto& c : cases) {
    pc::ScreenImage screen = BlankScreen(c.rows, c.char_height, 0x07);
    screen.char_width = c.char_width;
    const Frame frame = renderer->Render(screen);
    const std::string name = std::to_string(c.char_width) + "x" + std::to_string(c.char_height);
    EXPECT_EQ(c.width, frame.width) << name;
    EXPECT_EQ(c.height, frame.height) << name;
    EXPECT_EQ(static_cast<size_t>(frame.width) * frame.height * 3, frame.rgb.size());
  }
  pc::ScreenImage malformed = BlankScreen(25, 16, 0x07);
  malformed.cells.pop_back();
  EXPECT_TRUE(renderer->Render(malformed).rgb.empty());
  malformed.rows = 0;
  malformed.cells.clear();
  EXPECT_TRUE(renderer->Render(malformed).rgb.empty());
}

// Every pixel of a row of characters is its glyph's, in cells 8 dots wide and in cells 9 wide,
// whose ninth column is blank but for the line characters, which repeat their eighth there.
TEST(ScreenRendererTest, CellsHoldTheGlyphsColumnsAndTheNinthItsRule) {
  std::string error;
  const std::optional<CellFont> font = LoadCellFont(14, &error);
  ASSERT_TRUE(font) << error;
  auto renderer = LoadRenderer();
  ASSERT_TRUE(renderer);
  const std::string text = "A\xC4\xB3\xC5\xDB\xB2\xDF\xE0m";  // letters, lines, blocks, a shade
  for (int width : {8, 9}) {
    pc::ScreenImage screen = BlankScreen(25, 14, 0x0F);
    screen.char_width = width;
    Put(screen, 3, 2, text, 0x0F);
    const Frame frame = renderer->Render(screen);
    ASSERT_EQ(80 * width, frame.width);
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t code = static_cast<uint8_t>(text[i]);
      for (int y = 0; y < 14; ++y) {
        const uint8_t bits = font->Row(code, y);
        for (int x = 0; x < width; ++x) {
          const bool lit =
              x < 8 ? (bits >> (7 - x) & 1) != 0 : code >= 0xC0 && code <= 0xDF && (bits & 1) != 0;
          ASSERT_EQ(lit ? kWhite : kBlack,
                    At(frame, (1 + static_cast<int>(i)) * width + x, 2 * 14 + y))
              << width << " wide, character " << int(code) << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(ScreenRendererTest, LineCharactersJoinAcrossTheNinthColumn) {
  auto renderer = LoadRenderer();
  ASSERT_TRUE(renderer);
  for (int height : {8, 14, 16}) {
    pc::ScreenImage screen = BlankScreen(25, height, 0x07);
    for (int row = 20; row <= 24; ++row) Put(screen, row, 10, std::string(30, ' '), 0x40);
    Put(screen, 22, 12, std::string(20, '\xC4'), 0x40);  // a line, black on red
    Put(screen, 23, 12, std::string(4, '\xB2'), 0x40);   // dark shade: not a line character
    const Frame frame = renderer->Render(screen);
    // Some pixel row of the line is black from its first cell to its last, ninth columns
    // included.
    bool joined_row = false;
    for (int y = 21 * height; y < 22 * height; ++y) {
      bool all_black = true;
      for (int x = 11 * 9; x < 31 * 9; ++x) all_black = all_black && At(frame, x, y) == kBlack;
      joined_row = joined_row || all_black;
    }
    EXPECT_TRUE(joined_row) << height;
    EXPECT_EQ(kRed, At(frame, 11 * 9 - 1, 21 * height + 4)) << "left of the line is the box";
    // The shade's eighth column is lit somewhere, its ninth never.
    bool eighth_lit = false;
    for (int y = 22 * height; y < 23 * height; ++y) {
      eighth_lit = eighth_lit || At(frame, 11 * 9 + 7, y) == kBlack;
      EXPECT_EQ(kRed, At(frame, 11 * 9 + 8, y)) << height << " at " << y;
    }
    EXPECT_TRUE(eighth_lit) << height;
  }
}

// A full block and two blank codes in the VGA palette, blinking cells lit and unlit.
TEST(ScreenRendererTest, PaletteBlinkAndBlankCodes) {
  struct Case {
    uint8_t attribute;
    bool blink_lit;
    uint32_t block;  // colour of the full block's pixels
    uint32_t blank;  // colour of the blanks' pixels
  };
  const Case cases[] = {
      {0x06, true, 0xAA5500, 0x000000},  // brown
      {0x1E, true, 0xFFFF55, 0x0000AA},
      {0xF9, true, 0x5555FF, 0xAAAAAA},  // blinking: background from bits 4-6
      {0xF9, false, 0xAAAAAA, 0xAAAAAA},
      {0x8F, true, 0xFFFFFF, 0x000000},
      {0x8F, false, 0x000000, 0x000000},
      {0x0F, false, 0xFFFFFF, 0x000000},  // not blinking: the phase does not matter
  };
  auto renderer = LoadRenderer();
  ASSERT_TRUE(renderer);
  for (const Case& c : cases) {
    pc::ScreenImage screen = BlankScreen(25, 16, c.attribute);
    screen.cells[0].character = kFullBlock;
    screen.cells[1].character = 0x00;
    screen.cells[2].character = 0xFF;
    const Frame frame = renderer->Render(screen, c.blink_lit);
    ASSERT_EQ(720u * 400 * 3, frame.rgb.size());
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 27; ++x) {
        ASSERT_EQ(x < 9 ? c.block : c.blank, At(frame, x, y))
            << std::hex << int(c.attribute) << " at " << std::dec << x << "," << y;
      }
    }
  }
}

// Each attribute on a monochrome monitor: a full block (the character's pixels), a blank (the
// background) and the blank's underline scan line, on a 14-line and a 16-line cell.
TEST(ScreenRendererTest, MonochromeAttributeRules) {
  struct Case {
    uint8_t attribute;
    bool blink_lit;
    uint32_t character, background, underline;
  };
  const Case cases[] = {
      {0x07, true, kGrey, kBlack, kBlack},    // normal
      {0x0F, true, kWhite, kBlack, kBlack},   // bright
      {0x47, true, kGrey, kBlack, kBlack},    // other colours are normal text
      {0x1E, true, kWhite, kBlack, kBlack},   //
      {0x01, true, kGrey, kBlack, kGrey},     // underline
      {0x09, true, kWhite, kBlack, kWhite},   // bright underline
      {0x70, true, kBlack, kGrey, kGrey},     // reverse video
      {0x00, true, kBlack, kBlack, kBlack},   // invisible
      {0x08, true, kBlack, kBlack, kBlack},   //
      {0x80, true, kBlack, kBlack, kBlack},   //
      {0x88, true, kBlack, kBlack, kBlack},   //
      {0x87, true, kGrey, kBlack, kBlack},    // blinking, lit
      {0x87, false, kBlack, kBlack, kBlack},  // blinking, off: only the background
      {0x81, false, kBlack, kBlack, kBlack},  // the underline blinks with the character
      {0xF0, true, kBlack, kGrey, kGrey},     // reverse, blinking
      {0xF0, false, kGrey, kGrey, kGrey},
  };
  auto renderer = LoadRenderer();
  ASSERT_TRUE(renderer);
  for (int height : {14, 16}) {
    for (const Case& c : cases) {
      pc::ScreenImage screen = BlankScreen(25, height, c.attribute);
      screen.monochrome = true;
      screen.cells[0].character = kFullBlock;
      const Frame frame = renderer->Render(screen, c.blink_lit);
      const std::string name = std::to_string(height) + " lines, attribute " +
                               std::to_string(c.attribute) + (c.blink_lit ? "" : " unlit");
      EXPECT_EQ(c.character, At(frame, 4, 5)) << name;
      EXPECT_EQ(c.background, At(frame, 9 + 4, 5)) << name;
      // The underline is scan line 13 of both cells, across all nine columns.
      for (int x = 9; x < 18; ++x) EXPECT_EQ(c.underline, At(frame, x, 13)) << name << " x " << x;
      EXPECT_EQ(c.background, At(frame, 9 + 4, 12)) << name;
    }
  }
}

TEST(ScreenRendererTest, PhosphorsHaveTheirHueAndTwoIntensities) {
  const struct {
    Phosphor phosphor;
    bool (*hue)(uint32_t);
  } cases[] = {
      {Phosphor::kWhite,
       [](uint32_t c) { return (c >> 16) == (c >> 8 & 0xFF) && (c >> 8 & 0xFF) == (c & 0xFF); }},
      {Phosphor::kGreen, [](uint32_t c) { return (c >> 8 & 0xFF) > (c >> 16) + 0x40; }},
      {Phosphor::kAmber,
       [](uint32_t c) { return (c >> 16) > (c >> 8 & 0xFF) && (c >> 8 & 0xFF) > (c & 0xFF); }},
  };
  for (const auto& c : cases) {
    auto renderer = LoadRenderer(c.phosphor);
    ASSERT_TRUE(renderer);
    pc::ScreenImage screen = BlankScreen(25, 14, 0x07);
    screen.monochrome = true;
    screen.cells[0] = {kFullBlock, 0x07};
    screen.cells[1] = {kFullBlock, 0x0F};
    const Frame frame = renderer->Render(screen);
    const uint32_t normal = At(frame, 0, 0), bright = At(frame, 9, 0);
    EXPECT_TRUE(c.hue(normal)) << std::hex << normal;
    EXPECT_TRUE(c.hue(bright)) << std::hex << bright;
    EXPECT_LT(normal >> 16, bright >> 16);
    EXPECT_EQ(kBlack, At(frame, 18, 0));
  }
}

}  // namespace
}  // namespace app
