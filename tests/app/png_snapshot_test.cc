// PNG pictures of the screen: read back with libpng and checked pixel by pixel against the
// cells they show; fonts that are missing or damaged.
#include "app/png/png_snapshot.h"

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace app {
namespace {

// Screens of 80 columns are built in memory as character and attribute cells, drawn by
// PngSnapshot, and compared with pixel positions worked out from the cell size. A cell is 9 pixels
// wide and 8 high, so row r, column c, counted from 1, starts at x = (c - 1) * 9, y = (r - 1) * 8.
// The drawing tests go through Write and ReadPng, except the palette test, which reads the buffer
// of Render directly. The fixture loads the default font for its tests; the load test makes its
// own damaged copies of that font and needs gzip to unpack it.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xAA0000;
constexpr uint32_t kLightRed = 0xFF5555;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  // Packs a pixel as 0xRRGGBB to match the colour constants: bytes AA 00 00 give 0xAA0000. x and y
  // must lie inside the picture, so the tests assert its size before they read pixels.
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
};

// If the file cannot be opened as a PNG, the picture stays 0 by 0 and the caller's size assertion
// ends the test before any pixel is read.
Picture ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << image.message;
    return picture;
  }
  // The format has to be set between the two libpng calls: PNG_IMAGE_SIZE depends on it, and
  // libpng converts whatever the file holds to three bytes a pixel. The row stride of 0 below
  // means rows without padding, as at() expects.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << image.message;
  }
  return picture;
}

pc::ScreenImage BlankScreen(int rows, uint8_t attribute) {
  pc::ScreenImage screen;
  screen.rows = rows;
  screen.cells.assign(rows * 80, pc::Cell{0x20, attribute});
  return screen;
}

// Row and column count from 1: row 10, column 12 is cell 9 * 80 + 11 = 731. Text is not clipped at
// column 80 but runs on into the next row, so it must end within the screen.
void Put(pc::ScreenImage& screen, int row, int column, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    screen.cells[(row - 1) * 80 + column - 1 + i] =
        pc::Cell{static_cast<uint8_t>(text[i]), attribute};
  }
}

class PngSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    snapshot_ = PngSnapshot::Load(&error);
    // A fatal failure here makes gtest skip the test body, so the tests can use snapshot_ without
    // checking it.
    ASSERT_TRUE(snapshot_) << error;
  }
  std::unique_ptr<PngSnapshot> snapshot_;
  testing_support::TempDir dir_;
};

TEST_F(PngSnapshotTest, RefusalMessageInLightRedFromItsColumn) {
  const std::string message = "THIS PROGRAM REQUIRES A VGA CARD !!!!";
  pc::ScreenImage screen = BlankScreen(25, 0x07);
  Put(screen, 10, 12, message, 0x8C);  // blinking light red on black
  const std::string path = (dir_.path() / "refusal.png").string();
  std::string error;
  ASSERT_TRUE(snapshot_->Write(screen, path, &error)) << error;

  const Picture picture = ReadPng(path);
  ASSERT_EQ(720, picture.width);
  ASSERT_EQ(200, picture.height);
  // Row 10 starts at y = 72 and column 12 at x = 99; the 37 characters end before x = 99 + 333 =
  // 432.
  const int top = 9 * 8, left = 11 * 9;
  const int right = left + static_cast<int>(message.size()) * 9;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t colour = picture.at(x, y);
      const bool inside = y >= top && y < top + 8 && x >= left && x < right;
      if (!inside) {
        ASSERT_EQ(kBlack, colour) << x << "," << y;
      } else {
        ASSERT_TRUE(colour == kBlack || colour == kLightRed) << x << "," << y;
      }
    }
  }
  // Every character of the message is drawn lit, the blanks between the words are not.
  for (size_t i = 0; i < message.size(); ++i) {
    int lit = 0;
    for (int y = top; y < top + 8; ++y) {
      for (int x = left + 9 * static_cast<int>(i); x < left + 9 * static_cast<int>(i) + 9; ++x) {
        lit += picture.at(x, y) == kLightRed;
      }
    }
    EXPECT_EQ(message[i] != ' ', lit > 0) << "character " << i;
  }
}

TEST_F(PngSnapshotTest, LineCharactersJoinAcrossTheNinthColumn) {
  pc::ScreenImage screen = BlankScreen(50, 0x07);
  // A red box over columns 10 to 39 surrounds the line, so that black pixels inside it can only
  // come from a glyph's foreground.
  for (int row = 20; row <= 24; ++row) Put(screen, row, 10, std::string(30, ' '), 0x40);
  Put(screen, 22, 12, std::string(20, '\xC4'), 0x40);  // a line, black on red
  Put(screen, 23, 12, std::string(4, '\xB2'), 0x40);   // dark shade: not a line character
  const std::string path = (dir_.path() / "box.png").string();
  std::string error;
  ASSERT_TRUE(snapshot_->Write(screen, path, &error)) << error;

  const Picture picture = ReadPng(path);
  ASSERT_EQ(720, picture.width);
  ASSERT_EQ(400, picture.height);
  // Some pixel row of the line is black from its first cell to its last, ninth columns included.
  bool joined_row = false;
  for (int y = 21 * 8; y < 22 * 8; ++y) {
    bool all_black = true;
    // The line covers columns 12 to 31, which is x = 99 to 278. One background pixel in any ninth
    // column would break the run.
    for (int x = 11 * 9; x < 31 * 9; ++x) all_black = all_black && picture.at(x, y) == kBlack;
    joined_row = joined_row || all_black;
  }
  EXPECT_TRUE(joined_row);
  EXPECT_EQ(kRed, picture.at(11 * 9 - 1, 21 * 8 + 4)) << "left of the line is the box";
  // The shade's eighth column is lit somewhere, its ninth never.
  bool eighth_lit = false;
  for (int y = 22 * 8; y < 23 * 8; ++y) {
    // The foreground is black here, so a black pixel is a lit one. The eighth column has to be lit
    // somewhere, or a red ninth column would not show that the shade is kept from repeating there.
    eighth_lit = eighth_lit || picture.at(11 * 9 + 7, y) == kBlack;
    EXPECT_EQ(kRed, picture.at(11 * 9 + 8, y)) << y;
  }
  EXPECT_TRUE(eighth_lit);
}

TEST_F(PngSnapshotTest, PaletteBlinkAndBlankCodes) {
  struct Case {
    uint8_t character;
    uint8_t attribute;
    uint32_t lit;    // colour of a full block's pixels
    uint32_t unlit;  // colour of a blank's pixels
  };
  const Case cases[] = {
      {0xDB, 0x06, 0xAA5500, 0x000000},  // brown
      {0xDB, 0x1E, 0xFFFF55, 0x0000AA},
      {0xDB, 0xF9, 0x5555FF, 0xAAAAAA},  // blinking: background from bits 4-6, drawn lit
      {0xDB, 0x8F, 0xFFFFFF, 0x000000},
  };
  for (const Case& c : cases) {
    pc::ScreenImage screen = BlankScreen(25, c.attribute);
    screen.cells[0].character = c.character;
    // Codes 00h and FFh must show background only, like a space.
    screen.cells[1].character = 0x00;
    screen.cells[2].character = 0xFF;
    const std::vector<uint8_t> rgb = snapshot_->Render(screen);
    ASSERT_EQ(720u * 200 * 3, rgb.size());
    auto pixel = [&](int x, int y) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * 720 + x) * 3];
      return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    };
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 27; ++x) {
        // The first cell is expected in the foreground colour for all nine columns, so the full
        // block has to repeat its eighth column too.
        ASSERT_EQ(x < 9 ? c.lit : c.unlit, pixel(x, y))
            << std::hex << int(c.attribute) << " at " << std::dec << x << "," << y;
      }
    }
  }
}

TEST_F(PngSnapshotTest, MalformedScreensAndUnwritablePaths) {
  std::string error;
  pc::ScreenImage screen = BlankScreen(25, 0x07);
  EXPECT_FALSE(snapshot_->Write(screen, (dir_.path() / "none" / "x.png").string(), &error));
  EXPECT_FALSE(error.empty());
  // Leaves 1999 cells for 25 rows of 80; Write must refuse such a screen and Render return an
  // empty buffer.
  screen.cells.pop_back();
  EXPECT_FALSE(snapshot_->Write(screen, (dir_.path() / "x.png").string(), &error));
  EXPECT_TRUE(snapshot_->Render(screen).empty());
}

TEST(PngSnapshotLoadTest, UnusableFontsGiveOneLineNamingThePackage) {
  testing_support::TempDir dir;
  std::string font;
  ASSERT_EQ(
      0, testing_support::RunCommand(
             "gzip -dc " + testing_support::ShellQuote(PngSnapshot::DefaultFontPaths()[0]), &font));
  ASSERT_GT(font.size(), 4100u);
  std::string packed;
  ASSERT_EQ(0,
            testing_support::RunCommand(
                "cat " + testing_support::ShellQuote(PngSnapshot::DefaultFontPaths()[0]), &packed));

  std::string error;
  // The undamaged font has to load uncompressed first; otherwise the refusals below could come
  // from the missing compression and not from the damage.
  const auto plain = dir.File("plain.psf", font);
  EXPECT_TRUE(PngSnapshot::Load(&error, plain.string())) << error;

  std::string tall = font;
  tall[3] = 4;  // 8x4 glyphs
  std::string no_table = font;
  no_table[2] = 0x01;
  std::string bad_magic = font;
  bad_magic[0] = 0x00;
  // The edited copies differ from the good font in one header byte each; the others are cut in the
  // glyphs, in the table or in the compressed stream.
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty.psf", ""},
      {"magic.psf", bad_magic},
      {"glyphs.psf", font.substr(0, 2000)},
      {"table.psf", font.substr(0, font.size() - 3)},
      {"notable.psf", no_table},
      {"tall.psf", tall},
      {"cut.psf.gz", packed.substr(0, packed.size() / 2)},
  };
  for (const auto& c : cases) {
    const auto path = dir.File(c.name, c.content);
    EXPECT_FALSE(PngSnapshot::Load(&error, path.string())) << c.name;
    EXPECT_NE(std::string::npos, error.find("console-setup-linux")) << c.name << ": " << error;
    EXPECT_EQ(std::string::npos, error.find('\n')) << c.name;
  }
  EXPECT_FALSE(PngSnapshot::Load(&error, (dir.path() / "missing.psf.gz").string()));
  EXPECT_NE(std::string::npos, error.find("console-setup-linux")) << error;
}

}  // namespace
}  // namespace app
