// The viewport's placement, scrolling and bar.
#include "app/terminal/terminal_viewport.h"

#include <algorithm>

namespace app {

CellArea LastWrites(const pc::ScreenImage* before, const pc::ScreenImage& now, int rows) {
  if (before != nullptr && (before->rows != now.rows || before->columns != now.columns)) {
    before = nullptr;
  }
  const pc::Cell blank;
  auto changed = [&](int row, int column) {
    const pc::Cell& was = before != nullptr ? before->at(row, column) : blank;
    return !(now.at(row, column) == was);
  };
  CellArea area;
  for (int row = now.rows - 1; row >= 0; --row) {
    if (!area.empty() && row < area.bottom - rows + 1) break;
    for (int column = 0; column < now.columns; ++column) {
      if (!changed(row, column)) continue;
      if (area.empty()) {
        area = {row, column, row, column};
      } else {
        area.top = row;
        area.left = std::min(area.left, column);
        area.right = std::max(area.right, column);
      }
    }
  }
  return area;
}

void TerminalViewport::Fit(int window_rows, int window_columns, int screen_rows,
                           int screen_columns) {
  window_rows_ = std::max(window_rows, 0);
  window_columns_ = std::max(window_columns, 0);
  screen_rows_ = screen_rows;
  screen_columns_ = screen_columns;
  bool fits = window_rows_ >= screen_rows && window_columns_ >= screen_columns;
  // Below a screen that does not fit, the last row is the bar's.
  int room_rows = fits ? window_rows_ : std::max(window_rows_ - 1, 0);
  shown_rows_ = std::min(screen_rows, room_rows);
  shown_columns_ = std::min(screen_columns, window_columns_);
  window_top_ = (room_rows - shown_rows_) / 2;
  window_left_ = (window_columns_ - shown_columns_) / 2;
  Clamp();
}

void TerminalViewport::Clamp() {
  first_row_ = std::clamp(first_row_, 0, screen_rows_ - shown_rows_);
  first_column_ = std::clamp(first_column_, 0, screen_columns_ - shown_columns_);
}

void TerminalViewport::Scroll(int rows, int columns) {
  first_row_ += rows;
  first_column_ += columns;
  Clamp();
}

void TerminalViewport::Follow(const CellArea& area) {
  if (area.empty()) return;
  if (area.top < first_row_) {
    first_row_ = area.top;
  } else if (area.bottom >= first_row_ + shown_rows_) {
    first_row_ = area.bottom - shown_rows_ + 1;
  }
  if (area.right - area.left + 1 > shown_columns_ || area.left < first_column_) {
    first_column_ = area.left;
  } else if (area.right >= first_column_ + shown_columns_) {
    first_column_ = area.right - shown_columns_ + 1;
  }
  Clamp();
}

std::string TerminalViewport::BarText() const {
  auto range = [](int first, int count, int of, const char* between) {
    return std::to_string(first + 1) + "-" + std::to_string(first + count) + between +
           std::to_string(of);
  };
  bool sideways = shown_columns_ < screen_columns_;
  std::string shown = " Rows " + range(first_row_, shown_rows_, screen_rows_, " of ") +
                      ", columns " + range(first_column_, shown_columns_, screen_columns_, " of ");
  std::string brief = " Rows " + range(first_row_, shown_rows_, screen_rows_, "/") + ", columns " +
                      range(first_column_, shown_columns_, screen_columns_, "/");
  std::string bare = " " + range(first_row_, shown_rows_, screen_rows_, "/") + " " +
                     range(first_column_, shown_columns_, screen_columns_, "/");
  std::string how = sideways ? "mouse wheel scrolls, Shift+wheel sideways" : "mouse wheel scrolls";
  std::string whole =
      std::to_string(screen_columns_) + "x" + std::to_string(screen_rows_) + " shows all";
  // The longest form that fits, down to the bare figures.
  for (const std::string& text :
       {shown + " - " + how + "; " + whole, shown + " - " + how,
        brief + " - " + (sideways ? "wheel scrolls, Shift+wheel sideways" : "wheel scrolls"),
        brief + " - " + (sideways ? "wheel, Shift+wheel" : "wheel"), brief, bare}) {
    if (static_cast<int>(text.size()) <= window_columns_) return text;
  }
  return bare.substr(0, static_cast<size_t>(window_columns_));
}

}  // namespace app
