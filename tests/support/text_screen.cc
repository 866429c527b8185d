// Hand-made text screens.
#include "support/text_screen.h"

namespace testing_support {

// Builds screen images in memory: BlankScreen fills every cell with a space, and Put overwrites
// cells in place.
pc::ScreenImage BlankScreen(int rows, int char_height, uint8_t attribute) {
  pc::ScreenImage screen;
  screen.rows = rows;
  screen.columns = 80;
  screen.char_height = char_height;
  screen.cells.assign(static_cast<size_t>(rows) * 80, pc::Cell{0x20, attribute});
  return screen;
}

void Put(pc::ScreenImage& screen, int row, int column, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    // On 80 columns, row 2, column 5 is index 84. Text past the row's end runs on into the next
    // row.
    screen.cells[(row - 1) * screen.columns + column - 1 + i] =
        pc::Cell{static_cast<uint8_t>(text[i]), attribute};
  }
}

}  // namespace testing_support
