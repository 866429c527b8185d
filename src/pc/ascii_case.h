// The case of ASCII letters alone. DOS names, host names and option values change case only
// there: a byte of 80h or more (a code page 437 letter, a byte of UTF-8) stays as it is.
#pragma once

#include <string>

namespace pc {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// `text` with its ASCII letters in upper case.
inline std::string AsciiUpper(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

/// `text` with its ASCII letters in lower case.
inline std::string AsciiLower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

}  // namespace pc
