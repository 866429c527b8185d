// VGA colours and their nearest terminal colours.
#include "app/render/vga_colours.h"

#include <array>

namespace app {
namespace {

constexpr std::array<Rgb, 16> kVga = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// VGA order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI order (black, red,
// green, yellow, blue, magenta, cyan, white): the blue and red bits trade places.
constexpr std::array<int, 8> kVgaToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::array<uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int DistanceSquared(Rgb a, Rgb b) {
  int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

Rgb VgaColour(int index) {
  return kVga[index & 15];
}

Rgb XtermColour(int index) {
  if (index >= 232) {
    uint8_t level = static_cast<uint8_t>(8 + 10 * (index - 232));
    return {level, level, level};
  }
  int cube = index - 16;
  return {kCubeLevels[cube / 36], kCubeLevels[cube / 6 % 6], kCubeLevels[cube % 6]};
}

int NearestXtermColour(int index) {
  Rgb target = VgaColour(index);
  int best = 16;
  int best_distance = DistanceSquared(target, XtermColour(16));
  for (int entry = 17; entry < 256; ++entry) {
    int distance = DistanceSquared(target, XtermColour(entry));
    if (distance < best_distance) {
      best = entry;
      best_distance = distance;
    }
  }
  return best;
}

int AnsiColour(int index) {
  return kVgaToAnsi[index & 7];
}

}  // namespace app
