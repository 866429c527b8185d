// Where the window shows the frame: the area a 4:3 monitor would fill, sharp and centred.
#pragma once

namespace app {

/// A rectangle of the window, in pixels.
struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Area&, const Area&) = default;
};

/// The area of a `window_width` x `window_height` window that shows a frame `frame_width`
/// pixels wide, as a monitor shows every text mode: at an aspect of 4:3, whatever the frame's
/// height. It is the frame's width times the largest whole number that fits (by the frame's
/// width times 3/4 high), or where not even one fits, the largest 4:3 area; centred.
Area MonitorArea(int window_width, int window_height, int frame_width);

}  // namespace app
