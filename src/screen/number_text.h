// The one number-to-text conversion of the system: a blank or a minus sign, then the digits.
#pragma once

#include <cstdint>
#include <string>

namespace screen {

/// " 42", " 0", "-7": a blank for 0 and more, else a minus sign, then the decimal digits.
std::string NumberText(int64_t value);

/// A single-precision value: the sign character, then its digits when it is a whole number
/// of at most seven digits; otherwise exponent form, " 1.234568E+07".
std::string SingleNumberText(float value);

}  // namespace screen
