// Field lookup and the branch shapes of the directory labels.
#include "survey/labels.h"

namespace survey {
namespace {

// Cuts one backslash field out of a label and redraws the label as a tree branch around it, with
// FindField supplying the field's one-based position and length.
constexpr char kSeparator = '\\';

}  // namespace

std::string LineCells(std::size_t cells) {
  return std::string(cells, kHorizontalLine);
}

std::string BranchStart(std::size_t blanks) {
  return std::string(blanks, ' ') + kCornerUpRight + kHorizontalLine;
}

void FindField(const std::string& text, const std::string& delimiter, int16_t n, int16_t& start,
               int16_t& length) {
  if (delimiter.empty()) {
    length = -1;
    return;
  }
  const char mark = delimiter[0];
  const int wanted = n & 0xFF;
  // Field 0 does not exist: it is answered like a field past the last one.
  std::size_t begin = 0;
  // For "A\B\C", n = 2 gives start 3, length 1; n = 4 runs out of separators and gives start 6,
  // length 0.
  for (int field = 1; wanted >= 1; ++field) {
    const std::size_t end = text.find(mark, begin);
    if (field == wanted) {
      start = static_cast<int16_t>(begin + 1);
      length = static_cast<int16_t>((end == std::string::npos ? text.size() : end) - begin);
      return;
    }
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  start = static_cast<int16_t>(text.size() + 1);
  length = 0;
}

void ApplyBranchLabel(std::string& label, int16_t variant) {
  int16_t start = 0;
  int16_t length = 0;
  FindField(label, std::string(1, kSeparator), variant, start, length);
  // A rebuilt label has no backslash left, so trying variant 3 before 2 lets the deeper field win.
  if (length <= 0) return;
  const bool levelThree = variant == 2;
  label = BranchStart(levelThree ? 5 : 9) + label.substr(start - 1, length) +
          LineCells(levelThree ? 21 : 17);
}

}  // namespace survey
