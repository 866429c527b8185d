// Text screens made by hand, for tests of what draws them.
#pragma once

#include <cstdint>
#include <string>

#include "pc/video/screen_capture.h"

namespace testing_support {

/// An 80-column screen of `rows` rows of blanks in `attribute`, with cells `char_height`
/// lines high.
pc::ScreenImage BlankScreen(int rows, int char_height, uint8_t attribute);

/// Writes `text` (code page 437 bytes) at `row`, `column` (both from 1) in `attribute`.
void Put(pc::ScreenImage& screen, int row, int column, const std::string& text, uint8_t attribute);

}  // namespace testing_support
