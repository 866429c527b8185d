// The 4:3 area of the window.
#include "app/window/monitor_area.h"

#include <algorithm>

namespace app {

Area MonitorArea(int window_width, int window_height, int frame_width) {
  if (window_width <= 0 || window_height <= 0 || frame_width <= 0) return {};
  // The widest 4:3 area the window holds.
  int width = std::min(window_width, window_height * 4 / 3);
  if (width >= frame_width) width -= width % frame_width;  // a whole scale: every column alike
  const int height = std::max(1, width * 3 / 4);
  width = std::max(width, 1);
  return {(window_width - width) / 2, (window_height - height) / 2, width, height};
}

}  // namespace app
