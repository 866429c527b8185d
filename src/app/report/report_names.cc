// Names as report text.
#include "app/report/report_names.h"

#include <array>
#include <cerrno>
#include <utility>

#include "app/render/cp437_unicode.h"

namespace app {
namespace {

// Turns the bytes of names, code page 437 text and error numbers into strings for the report, as
// free functions that share only constant tables. EscapedName walks its input and asks Utf8Length
// at each position whether to copy a whole character or escape one byte. The two error functions
// agree in wording: what DosNameOfHostError returns also stands in the tables that ErrorCodeName
// searches.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The length of the well-formed UTF-8 character at `text[at]`, or 0: no overlong form, no
// surrogate, nothing beyond U+10FFFF.
size_t Utf8Length(std::string_view text, size_t at) {
  size_t next = at;
  char32_t c = 0;
  if (!DecodeUtf8(text, &next, &c)) return 0;
  const size_t length = next - at;
  // The smallest code point that needs `length` bytes. A two-byte form of 2Fh falls below 80h, so
  // it is refused and its bytes end up escaped.
  const char32_t least = length == 1 ? 0 : length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (c < least || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) return 0;
  return length;
}

// The critical-error codes as the DOS table names them; 0 (write-protect) reaches an ErrorCode
// only as 256 + the DOS error.
constexpr std::array<const char*, 16> kCriticalErrors = {
    "write-protect",       "unknown unit",       "drive not ready",
    "unknown command",     "data error",         "bad request structure length",
    "seek error",          "unknown media type", "sector not found",
    "out of paper",        "write fault",        "read fault",
    "general failure",     "sharing violation",  "lock violation",
    "invalid disk change",
};

// The DOS errors that a drive or directory call can give.
constexpr std::array<std::pair<int, const char*>, 11> kDosErrors = {{
    {1, "invalid function"},
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "access denied"},
    {8, "insufficient memory"},
    {15, "invalid drive"},
    {16, "current directory"},
    {18, "no more files"},
    {21, "drive not ready"},
    {83, "fail on INT 24h"},
}};

// Keeps DOS errors apart from the critical codes: 5 alone is "bad request structure length", 256 +
// 5 = 261 is "access denied".
constexpr int kDosErrorBase = 256;

}  // namespace

std::string EscapedName(std::string_view bytes) {
  std::string text;
  for (size_t at = 0; at < bytes.size();) {
    // Tested before UTF-8, since a backslash is itself a valid character: copied singly, a literal
    // \xFF in a name would read like an escaped byte.
    if (bytes[at] == '\\') {
      text += "\\\\";
      ++at;
    } else if (size_t length = Utf8Length(bytes, at)) {
      text.append(bytes.substr(at, length));
      at += length;
    } else {
      // Consumes one byte only, so decoding resumes at the very next one and a stray byte never
      // swallows a good character after it. The unsigned cast keeps bytes from 80h up from giving
      // a negative index.
      const auto byte = static_cast<unsigned char>(bytes[at++]);
      text += "\\x";
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 15];
    }
  }
  return text;
}

std::string Cp437Text(std::string_view text) {
  std::string out;
  for (char c : text) AppendUtf8(Cp437ToUnicode32(static_cast<uint8_t>(c)), out);
  return out;
}

std::string ErrorCodeName(int16_t error_code) {
  // Zero and negative codes must fail here before the cast to size_t; 0 matches no table and comes
  // out as "error code 0".
  if (error_code >= 1 && static_cast<size_t>(error_code) < kCriticalErrors.size()) {
    return kCriticalErrors[static_cast<size_t>(error_code)];
  }
  for (const auto& [number, name] : kDosErrors) {
    if (error_code == kDosErrorBase + number) return name;
  }
  return "error code " + std::to_string(error_code);
}

std::string DosNameOfHostError(int error_number) {
  switch (error_number) {
    case EACCES:
    case EPERM: return "access denied";
    case EIO: return "data error";
    case 0: return "sector not found";
    default: return "general failure";
  }
}

}  // namespace app
