// libFuzzer target: FormatUsing with any fill, value and mask. The field is exactly as long as
// the mask when both lengths are 1 to 20, and empty otherwise; an exponent form of any length
// expands without fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "screen/numeric_mask.h"

// Input: the fill (16 bits, little-endian), the value's length, the value, then the mask.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int16_t fill = static_cast<int16_t>(data[0] | data[1] << 8);
  const size_t value_length = std::min<size_t>(data[2], size - 3);
  const char* text = reinterpret_cast<const char*>(data + 3);
  const std::string value(text, value_length);
  const std::string mask(text + value_length, size - 3 - value_length);

  const std::string field = screen::FormatUsing(fill, value, mask);
  const bool lengths_ok =
      !value.empty() && value.size() <= 20 && !mask.empty() && mask.size() <= 20;
  if (field.size() != (lengths_ok ? mask.size() : 0)) __builtin_trap();
  screen::ExpandExponent(value + mask);
  return 0;
}
