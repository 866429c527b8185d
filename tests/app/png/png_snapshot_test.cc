// PNG pictures of the screen: written, read back with libpng and checked pixel by pixel against
// the cells they show; screens and paths that cannot be written.
#include "app/png/png_snapshot.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/font_files.h"
#include "support/picture.h"
#include "support/temp_dir.h"
#include "support/text_screen.h"

namespace app {
namespace {

using testing_support::BlankScreen;
using testing_support::Picture;
using testing_support::Put;
using testing_support::ReadPng;

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kLightRed = 0xFF5555;
constexpr uint32_t kLightGrey = 0xAAAAAA;
constexpr uint32_t kWhite = 0xFFFFFF;

class PngSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    renderer_ = LoadScreenRenderer(Phosphor::kWhite, &error);
    ASSERT_TRUE(renderer_) << error;
  }

  Picture WriteAndRead(const pc::ScreenImage& screen) {
    const std::string path = (dir_.path() / "screen.png").string();
    std::string error;
    EXPECT_TRUE(WritePngSnapshot(*renderer_, screen, path, &error)) << error;
    Picture picture = ReadPng(path, &error);
    EXPECT_GT(picture.width, 0) << error;
    return picture;
  }

  std::unique_ptr<ScreenRenderer> renderer_;
  testing_support::TempDir dir_;
};

// The refusal message at 80x25 on a VGA: 9x16 cells, only its own cells lit.
TEST_F(PngSnapshotTest, RefusalMessageInLightRedFromItsColumn) {
  const std::string message = "THIS PROGRAM REQUIRES A VGA CARD !!!!";
  pc::ScreenImage screen = BlankScreen(25, 16, 0x07);
  Put(screen, 10, 12, message, 0x8C);  // blinking light red on black
  const Picture picture = WriteAndRead(screen);
  ASSERT_EQ(720, picture.width);
  ASSERT_EQ(400, picture.height);
  const int top = 9 * 16, left = 11 * 9;
  const int right = left + static_cast<int>(message.size()) * 9;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t colour = picture.at(x, y);
      const bool inside = y >= top && y < top + 16 && x >= left && x < right;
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
    for (int y = top; y < top + 16; ++y) {
      for (int x = left + 9 * static_cast<int>(i); x < left + 9 * static_cast<int>(i) + 9; ++x) {
        lit += picture.at(x, y) == kLightRed;
      }
    }
    EXPECT_EQ(message[i] != ' ', lit > 0) << "character " << i;
  }
}

// The same message on a monochrome adapter: 9x14 cells, the phosphor's bright tone.
TEST_F(PngSnapshotTest, MonochromeScreenInOnePhosphor) {
  pc::ScreenImage screen = BlankScreen(25, 14, 0x07);
  screen.monochrome = true;
  Put(screen, 10, 12, "THIS PROGRAM REQUIRES A VGA CARD !!!!", 0x8C);
  Put(screen, 12, 1, "normal", 0x07);
  const Picture picture = WriteAndRead(screen);
  ASSERT_EQ(720, picture.width);
  ASSERT_EQ(350, picture.height);
  int bright = 0, normal = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t colour = picture.at(x, y);
      ASSERT_TRUE(colour == kBlack || colour == kWhite || colour == kLightGrey) << x << "," << y;
      bright += colour == kWhite && y >= 9 * 14 && y < 10 * 14;
      normal += colour == kLightGrey && y >= 11 * 14 && y < 12 * 14;
    }
  }
  EXPECT_GT(bright, 0);
  EXPECT_GT(normal, 0);
}

TEST_F(PngSnapshotTest, MalformedScreensAndUnwritablePaths) {
  std::string error;
  pc::ScreenImage screen = BlankScreen(25, 16, 0x07);
  EXPECT_FALSE(
      WritePngSnapshot(*renderer_, screen, (dir_.path() / "none" / "x.png").string(), &error));
  EXPECT_FALSE(error.empty());
  screen.cells.pop_back();
  error.clear();
  EXPECT_FALSE(WritePngSnapshot(*renderer_, screen, (dir_.path() / "x.png").string(), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace app
