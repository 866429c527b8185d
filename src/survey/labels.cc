// Field lookup and the label steps of the directory listing.
#include "survey/labels.h"

namespace survey {
namespace {

constexpr char kSeparator = '\\';

std::string Line(std::size_t cells) {
  return std::string(cells, kHorizontalLine);
}

std::string Branch(std::size_t indent) {
  return std::string(indent, ' ') + kCornerUpRight + kHorizontalLine;
}

}  // namespace

void FindField(const std::string& text, const std::string& delimiter, const int16_t& n,
               int16_t& start, int16_t& length) {
  if (delimiter.empty()) {
    length = -1;
    return;
  }
  const char mark = delimiter[0];
  const int wanted = n & 0xFF;
  // Field 0 does not exist: it is answered like a field past the last one.
  std::size_t begin = 0;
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
  if (length <= 0) return;
  const bool levelThree = variant == 2;
  label = Branch(levelThree ? 5 : 9) + label.substr(start - 1, length) + Line(levelThree ? 21 : 17);
}

std::string DirectoryLabel(int index, int level, const std::string& relativePath,
                           int16_t& backslashFlag) {
  backslashFlag = relativePath.find(kSeparator) != std::string::npos ? 1 : 0;
  std::string label;
  if (index == 0) {
    label = " " + relativePath + Line(21);
  } else if (level > 4) {
    // Below level 4 the path is too long to show; the directory hangs from a level-4 branch
    // under its own name, the last field of its path.
    const std::size_t last = relativePath.rfind(kSeparator);
    const std::string name =
        last == std::string::npos ? relativePath : relativePath.substr(last + 1);
    label = Branch(9) + name + Line(17);
  } else {
    if (backslashFlag == 0) {
      label = "  " + relativePath + Line(20);
    } else {
      label = "    " + relativePath + Line(18);
    }
    ApplyBranchLabel(label, 3);
    ApplyBranchLabel(label, 2);
  }
  label.resize(kLabelWidth, kHorizontalLine);
  return label;
}

}  // namespace survey
