// The viewport's placement, scrolling and bar.
#include "app/terminal/terminal_viewport.h"

#include <algorithm>
#include <vector>

namespace app {

namespace {

// A cell that shows nothing: a blank (code 0, 20h or FFh) on a black background.
bool ShowsNothing(const pc::Cell& cell) {
  // The foreground is ignored: a space with attribute 07h shows nothing, while one with 17h shows
  // its blue background.
  bool blank = cell.character == 0x00 || cell.character == 0x20 || cell.character == 0xFF;
  return blank && (cell.attribute & 0x70) == 0;
}

// The first `count` of the `means`' names, the wheel (named `wheel`) first, or "" for none.
std::string MeansText(const ScrollMeans& means, size_t count, const char* wheel) {
  // The order of the pushes is the order of preference, because a smaller `count` drops names from
  // the end. With all four means and a count of 2 the text is "wheel, Shift+PgUp/PgDn" only when
  // the arrows are missing, else "wheel, Shift+arrows".
  std::vector<const char*> names;
  if (means.wheel) names.push_back(wheel);
  if (means.shift_arrows) names.push_back("Shift+arrows");
  if (means.shift_pages) names.push_back("Shift+PgUp/PgDn");
  if (means.f11_f12) names.push_back("F11/F12");
  std::string text;
  for (size_t i = 0; i < count && i < names.size(); ++i) {
    text += std::string(i == 0 ? "" : ", ") + names[i];
  }
  return text;
}

}  // namespace

// Scans from the bottom row up, so the first cell that counts fixes `bottom` for good and later
// rows can only move `top` and widen the sides. With no such cell the area stays empty.
CellArea LastWrites(const pc::ScreenImage& screen, const std::vector<uint64_t>& written,
                    uint64_t since, int rows) {
  auto counts = [&](int row, int column) {
    // The bound is tested before the count is read, so a `written` shorter than the screen leaves
    // its missing cells out.
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(screen.columns) +
                      static_cast<size_t>(column);
    return at < written.size() && written[at] > since && !ShowsNothing(screen.at(row, column));
  };
  CellArea area;
  for (int row = screen.rows - 1; row >= 0; --row) {
    // With `bottom` at 20 and `rows` 5, rows 20 to 16 are searched and the scan ends at row 15.
    if (!area.empty() && row < area.bottom - rows + 1) break;
    for (int column = 0; column < screen.columns; ++column) {
      if (!counts(row, column)) continue;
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
  // Negative sizes become 0, which BarText relies on when it cuts its text to the window's width.
  window_rows_ = std::max(window_rows, 0);
  window_columns_ = std::max(window_columns, 0);
  screen_rows_ = screen_rows;
  screen_columns_ = screen_columns;
  // Both directions must fit: a window that is only too narrow gives up its last row to the bar as
  // well.
  bool fits = window_rows_ >= screen_rows && window_columns_ >= screen_columns;
  // Below a screen that does not fit, the last row is the bar's.
  int room_rows = fits ? window_rows_ : std::max(window_rows_ - 1, 0);
  // An 80x25 screen in a 100x30 window starts at row 2, column 10. In an 80x20 window 19 rows are
  // shown from row 0, with the bar in row 19.
  shown_rows_ = std::min(screen_rows, room_rows);
  shown_columns_ = std::min(screen_columns, window_columns_);
  window_top_ = (room_rows - shown_rows_) / 2;
  window_left_ = (window_columns_ - shown_columns_) / 2;
  Clamp();
}

void TerminalViewport::Clamp() {
  // The shown size is at most the screen's, so the upper bound is at least 0, as std::clamp needs.
  // With 19 of 25 rows shown the first row stays within 0 to 6.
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
  // With 19 rows shown from row 0, an area ending at row 22 moves the first row to 22 - 19 + 1 =
  // 4. An area already in view moves nothing.
  if (area.top < first_row_) {
    first_row_ = area.top;
  } else if (area.bottom >= first_row_ + shown_rows_) {
    first_row_ = area.bottom - shown_rows_ + 1;
  }
  // The width is tested first, since aligning the right edge of too wide an area would hide its
  // left one.
  if (area.right - area.left + 1 > shown_columns_ || area.left < first_column_) {
    first_column_ = area.left;
  } else if (area.right >= first_column_ + shown_columns_) {
    first_column_ = area.right - shown_columns_ + 1;
  }
  Clamp();
}

std::string TerminalViewport::BarText(const ScrollMeans& means) const {
  // Turns a 0-based start into 1-based figures: first 4, count 19, of 25 gives "5-23 of 25".
  auto range = [](int first, int count, int of, const char* between) {
    return std::to_string(first + 1) + "-" + std::to_string(first + count) + between +
           std::to_string(of);
  };
  bool sideways = shown_columns_ < screen_columns_;
  std::string shown =
      " Rows " + range(first_row_, shown_rows_, screen_rows_, " of ") +
      (sideways ? ", columns " + range(first_column_, shown_columns_, screen_columns_, " of ")
                : "");
  std::string brief =
      " Rows " + range(first_row_, shown_rows_, screen_rows_, "/") +
      (sideways ? ", columns " + range(first_column_, shown_columns_, screen_columns_, "/") : "");
  // The columns are given here even when none are hidden.
  std::string bare = " " + range(first_row_, shown_rows_, screen_rows_, "/") + " " +
                     range(first_column_, shown_columns_, screen_columns_, "/");
  std::string whole =
      std::to_string(screen_columns_) + "x" + std::to_string(screen_rows_) + " shows all";
  // All the means in words, then ever fewer of them by their short names.
  constexpr size_t kAll = 4;
  std::string how =
      MeansText(means, kAll, sideways ? "mouse wheel (Shift: sideways)" : "mouse wheel");
  // Ordered by preference, from the fullest wording to the barest, since the loop below takes the
  // first that fits.
  std::vector<std::string> forms;
  if (how.empty()) {
    forms.push_back(shown + "; " + whole);
  } else {
    forms.push_back(shown + " - " + how + " scroll; " + whole);
    forms.push_back(shown + " - " + how + " scroll");
    // With fewer than four means the first rounds repeat the same text, which changes nothing in
    // the choice.
    for (size_t count = kAll; count > 0; --count) {
      forms.push_back(brief + " - " + MeansText(means, count, "wheel"));
    }
  }
  forms.push_back(brief);
  forms.push_back(bare);
  // The longest form that fits, down to the bare figures.
  for (const std::string& text : forms) {
    // The texts are plain ASCII, so their length in bytes is their width in columns.
    if (static_cast<int>(text.size()) <= window_columns_) return text;
  }
  return bare.substr(0, static_cast<size_t>(window_columns_));
}

}  // namespace app
