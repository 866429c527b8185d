// The direct text writer: cells stored into the text buffer, with a retrace wait per cell on
// a CGA so that the screen does not snow.
#include "screen/text_writer.h"

namespace screen {
namespace {

constexpr int64_t kPageStride = 4096;

}  // namespace

TextWriter::TextWriter(pc::Platform& platform) : platform_(platform) {}

void TextWriter::PrintAt(const std::string& text, int16_t page, int16_t row, int16_t column,
                         int16_t attribute) {
  if (static_cast<uint16_t>(page) > 3) return;
  Store(text, page, row, column, attribute, false);
}

void TextWriter::WriteCellsAt(const std::string& characters, int16_t page, int16_t row,
                              int16_t column, int16_t attribute) {
  Store(characters, page, row, column, attribute, true);
}

void TextWriter::Store(const std::string& text, int16_t page, int16_t row, int16_t column,
                       int16_t attribute, bool stopAtZero) {
  int64_t columns = platform_.Read16(pc::kBiosDataSegment, pc::bda::kColumns);
  int64_t offset = page * kPageStride + ((row - 1) * columns + (column - 1)) * 2;
  FindDisplayBuffer();
  if (text.empty()) return;

  const bool wait = buffer_.retraceWait;
  const uint16_t statusPort = wait ? CrtStatusPort(platform_) : 0;
  uint8_t attributeByte = static_cast<uint8_t>(attribute & 0xFF);
  for (char c : text) {
    uint8_t code = static_cast<uint8_t>(c);
    if (stopAtZero && code == 0) break;
    // A string that runs past the end of the display buffer is cut there; cells before its
    // start (a row or column far to the top left) are not written either.
    if (offset + 1 >= static_cast<int64_t>(pc::kTextWindowBytes)) break;
    if (offset >= 0) {
      if (wait) WaitForRetrace(platform_, statusPort);
      platform_.Write16(buffer_.segment, static_cast<uint16_t>(offset),
                        static_cast<uint16_t>((attributeByte << 8) | code));
    }
    offset += 2;
  }
}

void TextWriter::FindDisplayBuffer() {
  if (decided_) return;
  decided_ = true;
  buffer_ = ChooseDisplayBuffer(platform_);
}

void FillBox(TextWriter& writer, int16_t top, int16_t bottom, int16_t left, int16_t width,
             int16_t attribute) {
  const int16_t page = 0;
  std::string blanks(width > 0 ? static_cast<size_t>(width) : 0, ' ');
  for (int16_t row = top; row <= bottom; ++row) {
    writer.PrintAt(blanks, page, row, left, attribute);
    if (row == INT16_MAX) break;
  }
}

void FillShadow(TextWriter& writer, int16_t top, int16_t bottom, int16_t left, int16_t width) {
  const int16_t black = 0;
  FillBox(writer, top, bottom, left, width, black);
}

}  // namespace screen
