// VGA colours on terminals: nearest palette entry on 256 colours, same hue on 8 or 16.
#include "app/render/vga_colours.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(VgaColoursTest, NearestXtermEntries) {
  EXPECT_EQ(16, NearestXtermColour(0));    // black
  EXPECT_EQ(130, NearestXtermColour(6));   // brown AA5500h stays brown: AF5F00h
  EXPECT_EQ(203, NearestXtermColour(12));  // light red FF5555h: FF5F5Fh
  EXPECT_EQ(231, NearestXtermColour(15));  // white
  EXPECT_EQ(240, NearestXtermColour(8));   // dark grey 555555h: 585858h of the grey ramp
  Rgb brown = XtermColour(NearestXtermColour(6));
  EXPECT_GT(brown.red, brown.green);
  EXPECT_GT(brown.green, brown.blue);
}

TEST(VgaColoursTest, AnsiHues) {
  // VGA: black blue green cyan red magenta brown grey; ANSI: black red green yellow blue
  // magenta cyan white.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 0, 4, 2, 6, 1, 5, 3, 7};
  for (int vga = 0; vga < 16; ++vga) EXPECT_EQ(expected[vga], AnsiColour(vga)) << vga;
}

}  // namespace
}  // namespace app
