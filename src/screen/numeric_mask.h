// Numeric masks: number texts turned into fixed-width fields, on the screen or as strings.
#pragma once

#include <cstdint>
#include <string>

#include "screen/text_writer.h"

namespace screen {

/// Formats `value` through `mask` with the fill character's code in the low byte of `fill`
/// and writes the field at (row, column) through WriteCellsAt. `errorCode`: 0 written, 1 the
/// value is not 1 to 20 characters, 2 the mask is not (nothing written then).
void PrintUsingAt(TextWriter& writer, int16_t page, int16_t row, int16_t column, int16_t attribute,
                  int16_t fill, const std::string& value, const std::string& mask,
                  int16_t& errorCode);

/// The field as a string of exactly the mask's length, an exponent form expanded first; the
/// empty string when the value or the mask is not 1 to 20 characters long.
std::string FormatUsing(int16_t fill, const std::string& value, const std::string& mask);

/// Rewrites " 1.5E+02" as " 150"; any text not in exponent form comes back unchanged.
std::string ExpandExponent(const std::string& value);

}  // namespace screen
