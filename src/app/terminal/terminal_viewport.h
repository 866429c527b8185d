// Where the emulated screen sits in the terminal window: whole and centred when the window is
// large enough, else the part of it that fits, above a one-row bar that says what is shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/video/screen_capture.h"

namespace app {

/// A block of screen cells, rows and columns counted from 0, `bottom` and `right` included.
struct CellArea {
  int top = 0, left = 0, bottom = -1, right = -1;
  bool empty() const { return bottom < top || right < left; }
};

/// The cells of `screen` written after the write count `since` (`written`: each cell's count,
/// as pc::CaptureWriteCounts gives them) that show something (a blank on black shows nothing:
/// a cleared screen is no writing), narrowed to the lowest `rows` rows of them: that is where
/// the program wrote last, since it paints its screens from the top down.
CellArea LastWrites(const pc::ScreenImage& screen, const std::vector<uint64_t>& written,
                    uint64_t since, int rows);

/// The ways of scrolling the view that a terminal has, as its description gives them.
struct ScrollMeans {
  bool wheel = false;         // it reports the mouse
  bool shift_arrows = false;  // it sends Shift+Up and Shift+Down (and sideways)
  bool shift_pages = false;   // it sends Shift+PgUp and Shift+PgDn
  bool f11_f12 = false;       // it has F11 and F12
};

/// The placement of a screen in a window, and the scrolling of the part shown.
class TerminalViewport {
 public:
  /// Places a screen of `screen_rows` x `screen_columns` in a window of `window_rows` x
  /// `window_columns`, keeping the scroll position where it still fits.
  void Fit(int window_rows, int window_columns, int screen_rows, int screen_columns);

  /// Scrolls by `rows` and `columns` (negative: up or left), as far as the screen goes.
  void Scroll(int rows, int columns);

  /// Scrolls as little as needed to bring `area` into view; an area wider than the view shows
  /// from its left edge.
  void Follow(const CellArea& area);

  /// True when the whole screen is shown (and there is no bar).
  bool whole() const { return shown_rows_ == screen_rows_ && shown_columns_ == screen_columns_; }
  /// The first screen row and column shown, and how many of each.
  int first_row() const { return first_row_; }
  int first_column() const { return first_column_; }
  int shown_rows() const { return shown_rows_; }
  int shown_columns() const { return shown_columns_; }
  /// The window row and column at which the first shown cell is drawn.
  int window_top() const { return window_top_; }
  int window_left() const { return window_left_; }
  /// The window row of the bar (the last), when the screen is not whole.
  int bar_row() const { return window_rows_ - 1; }

  /// What the bar says, cut to the window's width: the rows shown (and the columns, when some
  /// are hidden) and the `means` that scroll, as many as there is room for.
  std::string BarText(const ScrollMeans& means) const;

  friend bool operator==(const TerminalViewport&, const TerminalViewport&) = default;

 private:
  void Clamp();

  int window_rows_ = 0, window_columns_ = 0;
  int screen_rows_ = 0, screen_columns_ = 0;
  int first_row_ = 0, first_column_ = 0;
  int shown_rows_ = 0, shown_columns_ = 0;
  int window_top_ = 0, window_left_ = 0;
};

}  // namespace app
