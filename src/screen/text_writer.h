// Text screen services: text writer, masks, packed image, adapter detection.
//
// The direct text writer: strings stored straight into the adapter's text buffer at a row and
// column in one attribute, and the box and shadow fills built on it.
#pragma once

#include <cstdint>
#include <string>

#include "pc/platform.h"
#include "screen/display_buffer.h"

namespace screen {

/// Writes cells into text page 0-3 of the display buffer it finds on its first write.
class TextWriter {
 public:
  explicit TextWriter(pc::Platform& platform);

  /// Writes `text` into consecutive cells from (row, column), both from 1, of `page`, each
  /// with the attribute's low byte. Pages outside 0..3 and empty texts write nothing.
  void PrintAt(const std::string& text, int16_t page, int16_t row, int16_t column,
               int16_t attribute);

  /// Like PrintAt, for the numeric fields: the page is not checked, and writing stops at the
  /// first character of code 0.
  void WriteCellsAt(const std::string& characters, int16_t page, int16_t row, int16_t column,
                    int16_t attribute);

 private:
  // Stores the cells of `text` from (row, column) of `page`; with `stopAtZero` a code 0
  // ends the text. Cells outside the display buffer are not written.
  void Store(const std::string& text, int16_t page, int16_t row, int16_t column, int16_t attribute,
             bool stopAtZero);
  // Chooses the display buffer and the retrace wait on the first write.
  void FindDisplayBuffer();

  pc::Platform& platform_;
  bool decided_ = false;
  DisplayBuffer buffer_;
};

/// Blanks in `attribute` over rows top..bottom, `width` cells from column `left`, page 0.
void FillBox(TextWriter& writer, int16_t top, int16_t bottom, int16_t left, int16_t width,
             int16_t attribute);

/// FillBox in attribute 0: the black shadow of a box.
void FillShadow(TextWriter& writer, int16_t top, int16_t bottom, int16_t left, int16_t width);

}  // namespace screen
