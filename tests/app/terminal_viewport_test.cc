// Where the screen goes in a terminal window of any size, how the viewport scrolls and
// follows the program's writes, and what its bar says.
#include "app/terminal/terminal_viewport.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

pc::ScreenImage Blank(int rows, int columns) {
  pc::ScreenImage image;
  image.rows = rows;
  image.columns = columns;
  image.cells.assign(static_cast<size_t>(rows) * columns, pc::Cell{});
  return image;
}

void Put(pc::ScreenImage& image, int row, int column, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    image.cells[static_cast<size_t>(row * image.columns + column) + i].character =
        static_cast<uint8_t>(text[i]);
  }
}

TEST(TerminalViewportTest, PlacesTheScreenInEveryWindow) {
  struct Case {
    int window_rows, window_columns, screen_rows, screen_columns;
    bool whole;
    int shown_rows, shown_columns, top, left;
  } cases[] = {
      {50, 80, 50, 80, true, 50, 80, 0, 0},     // exactly the screen
      {60, 120, 50, 80, true, 50, 80, 5, 20},   // larger: centred
      {61, 121, 50, 80, true, 50, 80, 5, 20},   // an odd cell more goes below and right
      {50, 80, 25, 80, true, 25, 80, 12, 0},    // a 25-row screen in a tall window
      {24, 80, 50, 80, false, 23, 80, 0, 0},    // too short: 23 rows above the bar
      {24, 60, 50, 80, false, 23, 60, 0, 0},    // too short and too narrow
      {30, 100, 50, 80, false, 29, 80, 0, 10},  // the columns fit: centred across
      {60, 60, 50, 80, false, 50, 60, 4, 0},    // the rows fit beside the bar: centred down
      {50, 79, 50, 80, false, 49, 79, 0, 0},    // one column short: the bar takes a row
      {1, 80, 50, 80, false, 0, 80, 0, 0},      // room for the bar only
  };
  for (const Case& c : cases) {
    TerminalViewport viewport;
    viewport.Fit(c.window_rows, c.window_columns, c.screen_rows, c.screen_columns);
    std::string label = std::to_string(c.window_columns) + "x" + std::to_string(c.window_rows);
    EXPECT_EQ(c.whole, viewport.whole()) << label;
    EXPECT_EQ(c.shown_rows, viewport.shown_rows()) << label;
    EXPECT_EQ(c.shown_columns, viewport.shown_columns()) << label;
    EXPECT_EQ(c.top, viewport.window_top()) << label;
    EXPECT_EQ(c.left, viewport.window_left()) << label;
    if (!c.whole) {
      EXPECT_EQ(c.window_rows - 1, viewport.bar_row()) << label;
    }
  }
}

TEST(TerminalViewportTest, ScrollsAsFarAsTheScreenGoesAndKeepsItsPlaceWhenResized) {
  TerminalViewport viewport;
  viewport.Fit(24, 60, 50, 80);
  viewport.Scroll(-3, -8);
  EXPECT_EQ(0, viewport.first_row());
  EXPECT_EQ(0, viewport.first_column());
  viewport.Scroll(100, 100);
  EXPECT_EQ(27, viewport.first_row());  // rows 28-50 shown
  EXPECT_EQ(20, viewport.first_column());
  viewport.Scroll(-3, -8);
  EXPECT_EQ(24, viewport.first_row());
  EXPECT_EQ(12, viewport.first_column());
  viewport.Fit(40, 75, 50, 80);  // a larger window: as near to the old place as fits
  EXPECT_EQ(11, viewport.first_row());
  EXPECT_EQ(5, viewport.first_column());
  viewport.Fit(50, 80, 50, 80);  // whole again
  EXPECT_TRUE(viewport.whole());
  EXPECT_EQ(0, viewport.first_row());
  EXPECT_EQ(0, viewport.first_column());
}

TEST(TerminalViewportTest, FollowsWithTheLeastScroll) {
  struct Case {
    int first_row, first_column;  // before
    CellArea area;
    int row, column;  // after
  } cases[] = {
      {0, 0, {46, 3, 48, 40}, 26, 0},    // the prompt box below: its bottom row comes last
      {27, 0, {2, 3, 4, 40}, 2, 0},      // above: it comes first
      {10, 0, {12, 3, 20, 40}, 10, 0},   // in view: nothing moves
      {0, 0, {46, 50, 48, 70}, 26, 11},  // right of the view: its right edge comes last
      {0, 20, {46, 3, 48, 40}, 26, 3},   // left of it: its left edge comes first
      {0, 10, {46, 0, 48, 79}, 26, 0},   // wider than the view: from its left edge
      {5, 5, {}, 5, 5},                  // nothing written
  };
  for (const Case& c : cases) {
    TerminalViewport viewport;
    viewport.Fit(24, 60, 50, 80);
    viewport.Scroll(c.first_row, c.first_column);
    viewport.Follow(c.area);
    EXPECT_EQ(c.row, viewport.first_row()) << c.area.top << "," << c.area.left;
    EXPECT_EQ(c.column, viewport.first_column()) << c.area.top << "," << c.area.left;
  }
}

TEST(TerminalViewportTest, LastWritesAreTheLowestChangesWithinOneView) {
  pc::ScreenImage listing = Blank(50, 80);
  Put(listing, 2, 7, "DIRECTORY");
  Put(listing, 47, 5, "(done)  or   q=quit");
  // Against a blank screen: the lowest rows that changed, as many as the view holds, and
  // the columns that changed in those rows only.
  CellArea area = LastWrites(nullptr, listing, 23);
  EXPECT_EQ(47, area.top);
  EXPECT_EQ(47, area.bottom);
  EXPECT_EQ(5, area.left);
  EXPECT_EQ(23, area.right);
  area = LastWrites(nullptr, listing, 46);
  EXPECT_EQ(2, area.top);
  EXPECT_EQ(5, area.left);

  pc::ScreenImage next = listing;
  Put(next, 10, 70, "X");
  area = LastWrites(&listing, next, 23);
  EXPECT_EQ(10, area.top);
  EXPECT_EQ(70, area.left);
  EXPECT_EQ(70, area.right);
  EXPECT_TRUE(LastWrites(&listing, listing, 23).empty());
  // A screen of another size is compared with a blank one.
  pc::ScreenImage short_screen = Blank(25, 80);
  Put(short_screen, 9, 11, "THIS PROGRAM");
  area = LastWrites(&listing, short_screen, 23);
  EXPECT_EQ(9, area.top);
  EXPECT_EQ(9, area.bottom);
}

TEST(TerminalViewportTest, BarSaysWhatIsShownInTheRoomThereIs) {
  TerminalViewport viewport;
  viewport.Fit(24, 80, 50, 80);
  EXPECT_EQ(" Rows 1-23 of 50, columns 1-80 of 80 - mouse wheel scrolls; 80x50 shows all",
            viewport.BarText());
  viewport.Scroll(27, 0);
  EXPECT_EQ(" Rows 28-50 of 50, columns 1-80 of 80 - mouse wheel scrolls; 80x50 shows all",
            viewport.BarText());
  viewport.Fit(24, 60, 50, 80);
  EXPECT_EQ(" Rows 28-50/50, columns 1-60/80 - wheel, Shift+wheel", viewport.BarText());
  for (int columns : {0, 1, 10, 30, 45, 52, 70, 79, 100, 200}) {
    viewport.Fit(20, columns, 50, 200);
    EXPECT_LE(viewport.BarText().size(), static_cast<size_t>(columns)) << columns;
  }
  viewport.Fit(20, 30, 50, 200);  // no room for words: the figures only
  EXPECT_EQ(" 28-46/50 1-30/200", viewport.BarText());
}

}  // namespace
}  // namespace app
