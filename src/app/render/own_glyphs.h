// Bitmaps of our own for the code page 437 characters that the console fonts lack.
#pragma once

#include <cstdint>
#include <vector>

namespace app {

/// The rows of our own glyph for `code` in a cell of `height` lines (8, 14 or 16), eight
/// pixels a row with bit 7 the leftmost; empty when we draw none for it at that height.
std::vector<uint8_t> OwnGlyph(int height, uint8_t code);

}  // namespace app
