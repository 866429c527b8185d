// The number-to-text conversion: integers as sign and digits, single-precision values in the
// plain form up to seven digits and in the seven-digit exponent form beyond.
#include "screen/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace screen {
namespace {

// Significant digits a single-precision value is shown with.
constexpr int kSingleDigits = 7;

// Drops trailing zeros of the fraction in `digits` and a point left bare by that.
void DropTrailingZeros(std::string& digits) {
  if (digits.find('.') == std::string::npos) return;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
}

}  // namespace

std::string NumberText(int64_t value) {
  std::string text(1, value < 0 ? '-' : ' ');
  // The magnitude as unsigned, so that the most negative value has its digits too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, magnitude);
  text.append(digits, result.ptr);
  return text;
}

std::string SingleNumberText(float value) {
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : " Inf";
  std::string text(1, std::signbit(value) && value != 0 ? '-' : ' ');
  float magnitude = std::fabs(value);
  if (magnitude == 0) return " 0";

  // Seven significant digits, correctly rounded: "d.dddddde+XX".
  char buffer[32];
#if defined(__cpp_lib_to_chars)
  auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                              std::chars_format::scientific, kSingleDigits - 1);
  std::string scientific(buffer, result.ptr);
#else
  // A C++ library without floating-point to_chars (the browser build's): printf rounds the
  // same exact value, ties to even, as to_chars does.
  std::snprintf(buffer, sizeof buffer, "%.*e", kSingleDigits - 1, static_cast<double>(magnitude));
  std::string scientific(buffer);
#endif
  size_t e = scientific.find('e');
  int exponent = std::atoi(scientific.c_str() + e + 1);
  std::string mantissaDigits = scientific.substr(0, 1) + scientific.substr(2, e - 2);

  bool whole = std::floor(magnitude) == magnitude;
  // A whole number of up to seven digits, or a fraction from 0.01 on that seven digits can
  // hold, is written out; everything else takes the exponent form.
  bool plain = whole ? exponent < kSingleDigits : exponent >= -2 && exponent < kSingleDigits;
  if (plain) {
    std::string digits;
    if (exponent >= 0) {
      digits = mantissaDigits.substr(0, exponent + 1) + "." + mantissaDigits.substr(exponent + 1);
    } else {
      // A fraction below one starts at the point, the BASIC way: " .5".
      digits = "." + std::string(-exponent - 1, '0') + mantissaDigits;
    }
    DropTrailingZeros(digits);
    return text + digits;
  }

  std::string mantissa = mantissaDigits.substr(0, 1) + "." + mantissaDigits.substr(1);
  DropTrailingZeros(mantissa);
  int shown = std::abs(exponent);
  text += mantissa;
  text += 'E';
  text += exponent < 0 ? '-' : '+';
  text += static_cast<char>('0' + shown / 10 % 10);
  text += static_cast<char>('0' + shown % 10);
  return text;
}

}  // namespace screen
