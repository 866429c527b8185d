// Field lookup and the 22-cell directory labels.
#include "survey/labels.h"

#include <gtest/gtest.h>

#include "dos/library.h"
#include "pc/machine.h"
#include "survey/survey.h"

namespace survey {
namespace {

// Checks how a path is split into numbered fields and how a directory's label is drawn from its
// path and level. The label tests share one RunState: each case stores a path and a level at its
// index, calls BuildLabel, and reads the label and the backslash flag back from the same state.
// Lines and Branch spell out the expected drawing, so that each row can be summed to the fixed
// width of 22 cells.
std::string Lines(int n) {
  return std::string(n, kHorizontalLine);
}
std::string Branch(int blanks) {
  return std::string(blanks, ' ') + "\xC0\xC4";
}

// Positions count from 1. A field past the last starts one beyond the text with length 0: field 4
// of the 12-character UTIL\BIN\OLD gives 13 and 0. Two delimiters in a row enclose an empty field.
TEST(FindFieldTest, SplitsAtTheDelimiter) {
  struct Case {
    std::string text;
    int16_t n;
    int16_t start;
    int16_t length;
  };
  const Case cases[] = {
      {"UTIL\\BIN\\OLD", 1, 1, 4},
      {"UTIL\\BIN\\OLD", 2, 6, 3},
      {"UTIL\\BIN\\OLD", 3, 10, 3},
      {"UTIL\\BIN\\OLD", 4, 13, 0},
      {"DOS", 2, 4, 0},
      {"UTIL\\", 2, 6, 0},
      {"", 1, 1, 0},
      {"A\\\\B", 2, 3, 0},
      {"A\\\\B", 3, 4, 1},
      {"UTIL\\BIN\\OLD", 258, 6, 3},  // low 8 bits: field 2
      {"UTIL\\BIN", 256, 9, 0},       // field 0 does not exist
  };
  for (const Case& c : cases) {
    int16_t start = -5;
    int16_t length = -5;
    FindField(c.text, "\\", c.n, start, length);
    EXPECT_EQ(c.start, start) << c.text << " field " << c.n;
    EXPECT_EQ(c.length, length) << c.text << " field " << c.n;
  }
}

TEST(FindFieldTest, EmptyDelimiterGivesMinusOneAndKeepsStart) {
  int16_t start = 7;
  int16_t length = 0;
  FindField("UTIL\\BIN", "", 1, start, length);
  EXPECT_EQ(-1, length);
  EXPECT_EQ(7, start);
  // Only the delimiter's first character counts.
  FindField("A;B", ";xyz", 2, start, length);
  EXPECT_EQ(3, start);
  EXPECT_EQ(1, length);
}

TEST(BuildLabelTest, WorkedExamples) {
  struct Case {
    int16_t index;
    int16_t level;
    std::string path;
    std::string label;
    int16_t flag;
  };
  // BIN at level 3 takes 5 blanks, 2 branch cells, 3 letters and 12 line cells, 22 in all. At
  // level 4 the name starts after 11 cells, so a 12-character one loses its last.
  const Case cases[] = {
      {0, 1, std::string("C:\\\0", 4), std::string(" C:\\\0", 5) + Lines(17), 1},
      {1, 2, "DOS", "  DOS" + Lines(17), 0},
      {3, 3, "UTIL\\BIN", Branch(5) + "BIN" + Lines(12), 1},
      {4, 4, "UTIL\\BIN\\OLD", Branch(9) + "OLD" + Lines(8), 1},
      {2, 2, "ABCDEFGH.IJK", "  ABCDEFGH.IJK" + Lines(8), 0},
      {5, 3, "UTIL\\ABCDEFGH.IJK", Branch(5) + "ABCDEFGH.IJK" + Lines(3), 1},
      {6, 4, "A\\B\\ABCDEFGH.IJK", Branch(9) + "ABCDEFGH.IJ", 1},  // cut at the 22nd cell
      // Deeper directories hang from a level-4 branch under their own name.
      {7, 5, "A\\B\\C\\DEEP", Branch(9) + "DEEP" + Lines(7), 1},
      {8, 12, "A\\B\\C\\D\\E\\F\\G\\H\\I\\J\\K", Branch(9) + "K" + Lines(10), 1},
  };
  pc::Machine machine;
  dos::Library library(machine);
  RunState state;
  Survey survey(library, state);
  for (const Case& c : cases) {
    state.relativePath[c.index] = c.path;
    state.record[c.index].level = c.level;
    // Neither 0 nor 1, so both outcomes have to be written by BuildLabel.
    state.backslashFlag = -1;
    survey.BuildLabel(c.index);
    EXPECT_EQ(c.label, state.label[c.index]) << c.path;
    EXPECT_EQ(kLabelWidth, state.label[c.index].size()) << c.path;
    EXPECT_EQ(c.flag, state.backslashFlag) << c.path;
  }
}

TEST(ApplyBranchLabelTest, LeavesALabelWithoutTheFieldUnchanged) {
  for (const std::string text : {"UTIL\\", "UTIL", "", "A\\\\B"}) {
    std::string label = text;
    ApplyBranchLabel(label, 2);  // missing or empty second field
    EXPECT_EQ(text, label);
  }
  std::string label = "    UTIL\\BIN" + Lines(18);
  ApplyBranchLabel(label, 3);  // no third field
  EXPECT_EQ("    UTIL\\BIN" + Lines(18), label);
}

}  // namespace
}  // namespace survey
