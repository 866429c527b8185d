// Pictures read back from PNG files with libpng, for tests that check what was drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

/// An RGB picture, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  /// The colour of pixel (x, y) as 0xRRGGBB.
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
};

/// Reads the PNG file at `path`; an empty picture, with `*error` set when given, when it is
/// not one.
Picture ReadPng(const std::string& path, std::string* error = nullptr);

}  // namespace testing_support
