// Numeric masks: the one formatting algorithm behind PrintUsingAt and FormatUsing, which turns
// a number text into a right-aligned field as wide as its mask, and the exponent expansion.
#include "screen/numeric_mask.h"

#include <cstddef>

namespace screen {
namespace {

// Values and masks are 1 to this many characters long.
constexpr size_t kMaxLength = 20;
// Shown in position 1 when the number does not fit.
constexpr char kOverflowMarker = '%';

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool LengthOk(const std::string& text) {
  return !text.empty() && text.size() <= kMaxLength;
}

// What the mask switches on.
struct MaskFeatures {
  bool grouping = false;        // a "," anywhere
  size_t point = 0;             // position (from 1) of the last ".", 0 for none
  char trailingSign = 0;        // '-' or '+' when the mask ends in it
  bool leadingPlus = false;     // the mask's last "+" is its first character
  bool floatingDollar = false;  // "$$" anywhere
  bool fixedDollar = false;     // "$" without "$$"
};

MaskFeatures ScanMask(const std::string& mask) {
  MaskFeatures f;
  size_t lastPlus = std::string::npos;
  bool dollar = false;
  for (size_t i = 0; i < mask.size(); ++i) {
    char c = mask[i];
    if (c == ',') f.grouping = true;
    if (c == '.') f.point = i + 1;
    if (c == '+') lastPlus = i;
    if (c == '$') {
      dollar = true;
      if (i + 1 < mask.size() && mask[i + 1] == '$') f.floatingDollar = true;
    }
  }
  char last = mask.back();
  if (last == '-' || last == '+') f.trailingSign = last;
  f.leadingPlus = lastPlus == 0;
  f.fixedDollar = dollar && !f.floatingDollar;
  return f;
}

// Places characters leftwards into a field; the first one that finds no position left of
// position 1 turns position 1 into the overflow marker and ends all placing.
class LeftwardWriter {
 public:
  // `field` has the positions 1..n at indices 0..n-1; placing starts at position `next`.
  LeftwardWriter(std::string& field, size_t next) : field_(field), next_(next) {}

  void Put(char c) {
    if (overflow_) return;
    if (next_ == 0) {
      field_[0] = kOverflowMarker;
      overflow_ = true;
      return;
    }
    field_[next_ - 1] = c;
    --next_;
  }
  bool overflow() const { return overflow_; }
  // The position the next character would take; 0 once position 1 is used.
  size_t next() const { return next_; }

 private:
  std::string& field_;
  size_t next_;
  bool overflow_ = false;
};

// The formatting common to both services, on a value already prepared for it.
std::string Format(char fill, const std::string& value, const std::string& mask) {
  const size_t n = mask.size();
  const MaskFeatures features = ScanMask(mask);
  const bool negative = value.find('-') != std::string::npos;
  std::string field(n, fill);

  size_t numberEnd = n;  // last position of the number's own characters
  bool trailingMinus = false;
  if (features.trailingSign != 0) {
    trailingMinus = negative;
    field[n - 1] = negative ? '-' : (features.trailingSign == '+' ? '+' : ' ');
    numberEnd = n - 1;
  }

  size_t cut;    // the integer part is value[0, cut)
  size_t start;  // the position its last digit goes to
  if (features.point != 0) {
    const size_t q = features.point;
    field[q - 1] = '.';
    size_t valuePoint = value.rfind('.');
    size_t source = valuePoint == std::string::npos ? value.size() : valuePoint + 1;
    for (size_t position = q + 1; position <= numberEnd; ++position) {
      if (source < value.size() && IsDigit(value[source])) {
        field[position - 1] = value[source++];
      } else {
        source = value.size();  // the copy stops at the first non-digit
        field[position - 1] = '0';
      }
    }
    cut = valuePoint == std::string::npos ? value.size() : valuePoint;
    start = q - 1;
  } else {
    size_t valuePoint = value.find('.');
    cut = valuePoint == std::string::npos ? value.size() : valuePoint;
    start = numberEnd;
  }

  LeftwardWriter writer(field, start);
  size_t digits = 0;
  for (size_t i = cut; i > 0 && IsDigit(value[i - 1]); --i) {
    writer.Put(value[i - 1]);
    ++digits;
    if (features.grouping && digits % 3 == 0 && i >= 2 && IsDigit(value[i - 2])) writer.Put(',');
  }
  if (digits == 0) writer.Put('0');
  if (features.floatingDollar) writer.Put('$');
  if (negative && !trailingMinus) {
    writer.Put('-');
  } else if (!negative && features.leadingPlus) {
    writer.Put('+');
  }

  // The positions left free keep the fill character, which they already hold; position 1
  // shows the fixed "$" when the number left it free.
  if (!writer.overflow() && writer.next() >= 1 && features.fixedDollar) field[0] = '$';
  return field;
}

// Drops a trailing code-0 character, then a trailing point.
void DropTrailingZeroAndPoint(std::string& value) {
  if (!value.empty() && value.back() == '\0') value.pop_back();
  if (!value.empty() && value.back() == '.') value.pop_back();
}

}  // namespace

void PrintUsingAt(TextWriter& writer, int16_t page, int16_t row, int16_t column, int16_t attribute,
                  int16_t fill, const std::string& value, const std::string& mask,
                  int16_t& errorCode) {
  if (!LengthOk(value)) {
    errorCode = 1;
    return;
  }
  if (!LengthOk(mask)) {
    errorCode = 2;
    return;
  }
  // No exponent expansion here, and a code-0 or a point at the end is dropped, not both.
  std::string prepared = value;
  if (prepared.back() == '\0' || prepared.back() == '.') prepared.pop_back();
  const std::string field = Format(static_cast<char>(fill & 0xFF), prepared, mask);
  writer.WriteCellsAt(field, page, row, column, attribute);
  errorCode = 0;
}

std::string FormatUsing(int16_t fill, const std::string& value, const std::string& mask) {
  if (!LengthOk(value) || !LengthOk(mask)) return std::string();
  std::string prepared = ExpandExponent(value);
  DropTrailingZeroAndPoint(prepared);
  return Format(static_cast<char>(fill & 0xFF), prepared, mask);
}

std::string ExpandExponent(const std::string& value) {
  if (value.size() < 6) return value;
  std::string text = value;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.size() < 4) return text;
  const size_t eAt = text.size() - 4;
  const char marker = text[eAt];
  if (marker != 'E' && marker != 'D') return text;
  const char exponentSign = text[eAt + 1];
  if ((exponentSign != '+' && exponentSign != '-') || !IsDigit(text[eAt + 2]) ||
      !IsDigit(text[eAt + 3])) {
    return text;
  }
  const int exponent = (text[eAt + 2] - '0') * 10 + (text[eAt + 3] - '0');
  if (exponent == 0) return text;

  // The mantissa: a sign character, the first digit, and after a point the further digits.
  // A mantissa that starts with its digit has no sign character.
  const std::string mantissa = text.substr(0, eAt);
  const size_t first = !mantissa.empty() && IsDigit(mantissa[0]) ? 0 : 1;
  if (mantissa.size() <= first) return text;
  const std::string sign = mantissa.substr(0, first);
  std::string digits(1, mantissa[first]);  // d0 ... dk
  if (mantissa.size() > first + 1 && mantissa[first + 1] == '.') {
    digits += mantissa.substr(first + 2);
  }
  const size_t k = digits.size() - 1;
  const size_t e = static_cast<size_t>(exponent);

  if (exponentSign == '+') {
    if (k > e) return sign + digits.substr(0, e + 1) + "." + digits.substr(e + 1);
    return sign + digits + std::string(e - k, '0');
  }
  return sign + "0." + std::string(e - 1, '0') + digits;
}

}  // namespace screen
