// The window's 4:3 area: whole scales where they fit, the largest 4:3 area where they do not,
// always centred.
#include "app/window/monitor_area.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(MonitorAreaTest, FourByThreeCentredAtWholeScalesWhereTheyFit) {
  const struct {
    int window_width, window_height;
    Area area;
  } cases[] = {
      {720, 540, {0, 0, 720, 540}},        // the window's first size: the frame fills it
      {1000, 600, {140, 30, 720, 540}},    // wider than 4:3: centred, scale 1
      {1440, 1080, {0, 0, 1440, 1080}},    // scale 2
      {1920, 1080, {240, 0, 1440, 1080}},  // full HD
      {1600, 1200, {80, 60, 1440, 1080}},  // between scales: the lower whole one
      {720, 1000, {0, 230, 720, 540}},     // taller than 4:3
      {640, 480, {0, 0, 640, 480}},        // smaller than the frame: the largest 4:3 area
      {500, 300, {50, 0, 400, 300}},      {1, 1, {0, 0, 1, 1}}, {0, 540, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.area, MonitorArea(c.window_width, c.window_height, 720))
        << c.window_width << "x" << c.window_height;
  }
}

}  // namespace
}  // namespace app
