// The PackedScreen renderer: the header, the three stream methods, the attribute table, and
// the copy of the expanded image into the text buffer, cell by cell between retraces on a CGA.
#include "screen/packed_screen.h"

#include <algorithm>

namespace screen {
namespace {

constexpr size_t kHeaderBytes = 5;
constexpr size_t kTableBytes = 20;
constexpr size_t kMaxCells = PackedScreenRenderer::kWorkBufferBytes / 2;
constexpr int32_t kBufferBytes = 0x8000;  // the text buffer window at B000h or B800h

uint16_t Word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

PackedScreenRenderer::PackedScreenRenderer(pc::Platform& platform)
    : platform_(platform), work_(kWorkBufferBytes, 0) {}

void PackedScreenRenderer::DecideState() {
  if (decided_) return;
  decided_ = true;
  const DisplayBuffer buffer = ChooseDisplayBuffer(platform_);
  segment_ = buffer.segment;
  // A CGA, whose memory is written between retraces.
  if (buffer.retraceWait) retracePort_ = CrtStatusPort(platform_);
  screenWidth_ = AskVideoMode(platform_).columns;
}

size_t PackedScreenRenderer::DecodeStream(std::span<const uint8_t> image, size_t at, size_t first,
                                          size_t cells) {
  if (at + 3 > image.size()) return image.size();
  uint8_t method = image[at];
  size_t end = std::min(image.size(), at + 3 + Word(image, at + 1));
  size_t p = at + 3;
  size_t n = 0;
  auto emit = [&](uint8_t value, size_t times) {
    for (size_t i = 0; i < times && n < cells; ++i, ++n) work_[2 * n + first] = value;
  };
  if (method == 0) {
    for (; p < end; ++p) emit(image[p], 1);
  } else if (method == 1) {
    while (p < end) {
      uint8_t b = image[p];
      if (b < 0x80) {
        emit(b, 1);
        ++p;
      } else {
        if (p + 1 >= end) break;
        emit(b & 0x7F, image[p + 1]);
        p += 2;
      }
    }
  } else if (p + 2 <= end) {
    uint16_t escape = Word(image, p);
    p += 2;
    if (escape >> 8 == 0) {
      while (p < end) {
        if (image[p] == escape) {
          if (p + 2 >= end) break;
          emit(image[p + 2], image[p + 1]);
          p += 3;
        } else {
          emit(image[p], 1);
          ++p;
        }
      }
    } else {
      while (p < end) {
        if (p + 1 < end && Word(image, p) == escape) {
          if (p + 3 >= end) break;
          emit(image[p + 3], image[p + 2]);
          p += 4;
        } else {
          emit(image[p], 1);
          ++p;
        }
      }
    }
  }
  return end;
}

void PackedScreenRenderer::CopyToScreen(int row, int column, int width, int height) {
  // Rows on the screen: the EGA/VGA BIOS keeps rows - 1; older adapters leave it 0 (25 rows).
  uint8_t lastRow = platform_.Read8(pc::kBiosDataSegment, pc::bda::kRowsMinusOne);
  int screenRows = lastRow == 0 ? 25 : lastRow + 1;
  int screenWidth = screenWidth_;
  size_t cells = std::min<size_t>(static_cast<size_t>(width) * height, kMaxCells);
  for (int r = 0; r < height; ++r) {
    int screenRow = row + r;
    if (screenRow < 1 || screenRow > screenRows) continue;
    // The part of this image row that lies on the screen and in the work buffer.
    int from = std::max(0, 1 - column);
    int to = std::min(width, screenWidth - column + 1);
    int inBuffer = static_cast<int>(cells) - r * width;
    to = std::min(to, inBuffer);
    if (from >= to) continue;
    int32_t offset = ((screenRow - 1) * screenWidth + (column - 1 + from)) * 2;
    int32_t bytes = (to - from) * 2;
    if (offset + bytes > kBufferBytes) bytes = std::max(0, kBufferBytes - offset) & ~1;
    std::span<const uint8_t> source(work_.data() + (static_cast<size_t>(r) * width + from) * 2,
                                    static_cast<size_t>(bytes));
    if (retracePort_ == 0) {
      platform_.WriteBlock(segment_, static_cast<uint16_t>(offset), source);
      continue;
    }
    for (size_t i = 0; i < source.size(); i += 2) {
      WaitForRetrace(platform_, retracePort_);
      platform_.Write16(segment_, static_cast<uint16_t>(offset + i),
                        static_cast<uint16_t>(source[i] | (source[i + 1] << 8)));
    }
  }
}

void PackedScreenRenderer::ShowPackedScreen(std::span<const uint8_t> image, int16_t row,
                                            int16_t column) {
  if (image.size() < kHeaderBytes) return;
  int top = row != 0 ? row : image[0];
  int left = column != 0 ? column : image[1];
  DecideState();
  int width = image[2];
  int height = image[3];
  bool hasTable = image[4] != 0;
  size_t at = kHeaderBytes;
  if (hasTable) {
    if (image.size() < kHeaderBytes + kTableBytes) return;
    at += kTableBytes;
  }
  size_t cells = std::min<size_t>(static_cast<size_t>(width) * height, kMaxCells);
  // Cells a short stream leaves out show as code 0 in attribute 0, never as an older image.
  std::fill(work_.begin(), work_.end(), 0);
  at = DecodeStream(image, at, 0, cells);
  DecodeStream(image, at, 1, cells);
  if (hasTable) {
    for (size_t i = 0; i < cells; ++i) {
      uint8_t& attribute = work_[2 * i + 1];
      // Values outside 1..20 have no table entry and are kept as decoded.
      if (attribute >= 1 && attribute <= kTableBytes) {
        attribute = image[kHeaderBytes + attribute - 1];
      }
    }
  }
  CopyToScreen(top, left, width, height);
}

void ShowPleaseWaitScreen(PackedScreenRenderer& renderer, int16_t row, int16_t column) {
  renderer.ShowPackedScreen(kPleaseWaitScreen, row, column);
}

}  // namespace screen
