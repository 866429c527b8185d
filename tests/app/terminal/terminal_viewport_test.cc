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

// Writes as the machine counts them: each cell written is given the next count.
struct Written {
  pc::ScreenImage screen;
  std::vector<uint64_t> counts;
  uint64_t writes = 0;
  Written() : screen(Blank(50, 80)), counts(50 * 80, 0) {}
  void Put(int row, int column, const std::string& text, uint8_t attribute = 0x07) {
    for (size_t i = 0; i < text.size(); ++i) {
      size_t at = static_cast<size_t>(row * 80 + column) + i;
      screen.cells[at] = {static_cast<uint8_t>(text[i]), attribute};
      counts[at] = ++writes;
    }
  }
};

TEST(TerminalViewportTest, LastWritesAreTheLowestWritesWithinOneView) {
  Written screen;
  screen.Put(2, 7, "DIRECTORY");
  screen.Put(47, 5, "(done)  or   q=quit");
  screen.Put(0, 0, "\xDB", 0x08);  // the block a prompt writes last, at the top
  // The lowest rows written, as many as the view holds, and the columns written in those rows.
  CellArea area = LastWrites(screen.screen, screen.counts, 0, 23);
  EXPECT_EQ(47, area.top);
  EXPECT_EQ(47, area.bottom);
  EXPECT_EQ(5, area.left);
  EXPECT_EQ(23, area.right);
  area = LastWrites(screen.screen, screen.counts, 0, 48);
  EXPECT_EQ(0, area.top);
  EXPECT_EQ(0, area.left);

  // Written again as it was, after a key: the prompt still counts, though nothing changed.
  uint64_t at_key = screen.writes;
  screen.Put(10, 70, "X");
  screen.Put(47, 5, "(done)  or   q=quit");
  area = LastWrites(screen.screen, screen.counts, at_key, 40);
  EXPECT_EQ(10, area.top);
  EXPECT_EQ(47, area.bottom);
  EXPECT_EQ(5, area.left);
  EXPECT_EQ(70, area.right);
  EXPECT_TRUE(LastWrites(screen.screen, screen.counts, screen.writes, 23).empty());

  // A cleared screen shows nothing: the message on it is what was written.
  Written cleared;
  for (int row = 0; row < 50; ++row) cleared.Put(row, 0, std::string(80, ' '));
  cleared.Put(9, 11, "THIS PROGRAM");
  area = LastWrites(cleared.screen, cleared.counts, 0, 19);
  EXPECT_EQ(9, area.top);
  EXPECT_EQ(9, area.bottom);
  // A blank on a colour shows: the table box.
  cleared.Put(44, 3, std::string(38, ' '), 0x40);
  EXPECT_EQ(44, LastWrites(cleared.screen, cleared.counts, 0, 19).bottom);
}

TEST(TerminalViewportTest, BarNamesTheMeansThereAreInTheRoomThereIs) {
  const ScrollMeans all = {true, true, true, true};
  TerminalViewport viewport;
  viewport.Fit(24, 80, 50, 80);
  EXPECT_EQ(" Rows 1-23 of 50 - mouse wheel, Shift+arrows, Shift+PgUp/PgDn, F11/F12 scroll",
            viewport.BarText(all));
  viewport.Scroll(27, 0);
  struct Case {
    ScrollMeans means;
    std::string bar;
  } cases[] = {
      {{false, false, false, false}, " Rows 28-50 of 50; 80x50 shows all"},  // vt100
      {{true, false, false, true},
       " Rows 28-50 of 50 - mouse wheel, F11/F12 scroll; 80x50 shows all"},
      {{false, true, true, false},
       " Rows 28-50 of 50 - Shift+arrows, Shift+PgUp/PgDn scroll; 80x50 shows all"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bar, viewport.BarText(c.means));
  viewport.Fit(24, 60, 50, 80);
  EXPECT_EQ(" Rows 28-50/50, columns 1-60/80 - wheel, Shift+arrows", viewport.BarText(all));
  viewport.Fit(24, 100, 50, 130);
  EXPECT_EQ(
      " Rows 28-50 of 50, columns 1-100 of 130 - mouse wheel (Shift: sideways), "
      "Shift+arrows scroll",
      viewport.BarText({true, true, false, false}));
  for (int columns : {0, 1, 10, 30, 45, 52, 70, 79, 100, 200}) {
    viewport.Fit(20, columns, 50, 200);
    EXPECT_LE(viewport.BarText(all).size(), static_cast<size_t>(columns)) << columns;
  }
  viewport.Fit(20, 30, 50, 200);  // no room for words: the figures only
  EXPECT_EQ(" 28-46/50 1-30/200", viewport.BarText(all));
}

}  // namespace
}  // namespace app
