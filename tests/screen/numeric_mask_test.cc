// Numeric masks: fields formatted as strings, the exponent expansion, and fields written to the
// screen of a real machine.
#include "screen/numeric_mask.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "support/screen_cells.h"

namespace screen {
namespace {

// Checks how a number's text is laid into a mask, first as a returned string and then as cells on
// an emulated screen. One table of value, mask and field drives both FormatUsing and PrintUsingAt,
// so the two must agree on ordinary values. They differ elsewhere: FormatUsing expands exponent
// forms and answers bad lengths with an empty string, while PrintUsingAt skips the expansion and
// reports an error code. The screen tests mark a whole row beforehand, so a cell written outside
// the field shows up.
constexpr int16_t kBlank = 32;

// The value carries its sign character in front, and the field is exactly as long as the mask.
struct MaskCase {
  const char* value;
  const char* mask;
  const char* field;
};

// With the fill character blank; shared by both services.
const MaskCase kMaskCases[] = {
    {" 42", "####", "  42"},
    {" 1234", "####", "1234"},
    {" 12345", "####", "%345"},
    {"-42", "####", " -42"},
    {"-1234", "####", "%234"},
    {" 0", "#####", "    0"},
    {" 12345.67", "######", " 12345"},
    {" 999", "###,###,###", "        999"},
    {" 1000", "###,###,###", "      1,000"},
    {" 1234567", "###,###,###", "  1,234,567"},
    {" 123456789", "###,###,###", "123,456,789"},
    {" 1234567890", "###,###,###", "%34,567,890"},
    {"-1234567", "###,###,###", " -1,234,567"},
    {" 1234567", "##########,", "  1,234,567"},
    {" 3.14159", "###.##", "  3.14"},
    {" 2", "###.##", "  2.00"},
    {" .5", "###.##", "  0.50"},
    {"-3.7", "###.##", " -3.70"},
    {" 12345.6", "###.##", "%45.60"},
    {" 123", "##.", "%3."},
    {"-12", "####-", "  12-"},
    {" 12", "####-", "  12 "},
    {" 12", "####+", "  12+"},
    {"-12", "####+", "  12-"},
    {" 12", "+####", "  +12"},
    {"-12", "+####", "  -12"},
    {" 12", "+###-", " +12 "},
    {"-12", "+###-", "  12-"},  // the trailing "-" shows the sign: no "+" as well
    {" 12", "$####", "$  12"},
    {" 1234", "$####", "$1234"},
    {" 12345", "$####", "12345"},
    {" 123456", "$####", "%3456"},
    {" 12", "$$####", "   $12"},
    {"-12", "$$####", "  -$12"},
    {" ", "####", "   0"},
    {"-", "####", "  -0"},
    {" 7", "#", "7"},
    {" 7", ".", "%"},
};

TEST(FormatUsingTest, FieldsWithBlankFill) {
  // Rules the table holds: surplus decimals are cut, not rounded (12345.67 gives 12345), and
  // missing ones become zeros. A number too wide keeps its rightmost places behind a "%", so 12345
  // in four places gives %345. One comma anywhere in the mask turns on grouping. A single "$"
  // stays in the first place and gives way to a fifth digit, whereas "$$" moves up to the number.
  for (const MaskCase& c : kMaskCases) {
    EXPECT_EQ(c.field, FormatUsing(kBlank, c.value, c.mask))
        << "value '" << c.value << "' mask '" << c.mask << "'";
  }
}

TEST(FormatUsingTest, ExponentFormsAreExpandedFirst) {
  struct Case {
    const char* value;
    const char* expanded;
    const char* mask;
    const char* field;
  };
  const Case cases[] = {
      {" 1.234568E+07", " 12345680", "###,###,###", " 12,345,680"},
      {" 1E+07", " 10000000", "###,###,###", " 10,000,000"},
      {" 1.5E+02", " 150", "#####", "  150"},
      {" 1.23E+01", " 12.3", "###.##", " 12.30"},
      {" 1.5E-03", " 0.0015", "#.#####", "0.00150"},
      {"-2.5E+08", "-250000000", "###,###,###", "%50,000,000"},
      {" 1.5D+02", " 150", "#####", "  150"},
      {" 2.5E+00", " 2.5E+00", "###.##", "  2.50"},
  };
  // Checking the expansion on its own shows which stage failed. -2.5E+08 has nine digits for nine
  // places, but the minus needs one too, hence the "%". An exponent of zero is not expanded, yet
  // the field still comes out as 2.50.
  for (const Case& c : cases) {
    EXPECT_EQ(c.expanded, ExpandExponent(c.value)) << c.value;
    EXPECT_EQ(c.field, FormatUsing(kBlank, c.value, c.mask)) << c.value;
  }
}

TEST(ExpandExponentTest, TextsThatAreNotExponentForms) {
  EXPECT_EQ(" 1E+7", ExpandExponent(" 1E+7"));  // shorter than six: unchanged
  EXPECT_EQ(" 123456", ExpandExponent(" 123456"));
  // Eight characters here, six once the blanks are gone, which is just long enough to count as an
  // exponent form.
  EXPECT_EQ(" 100000", ExpandExponent(" 1E+05  ")) << "trailing blanks go first";
  EXPECT_EQ(" 42", ExpandExponent(" 42    "));
  EXPECT_EQ(" 1EX+05", ExpandExponent(" 1EX+05"));
  EXPECT_EQ(" 1.5E+X2", ExpandExponent(" 1.5E+X2"));
  EXPECT_EQ("", ExpandExponent("      "));
  EXPECT_EQ("150", ExpandExponent("1.5E+02")) << "a mantissa without its sign character";
}

TEST(ExpandExponentTest, LongestExpansions) {
  // Sixteen mantissa characters and exponent 99 either way: the widest texts there are.
  const std::string big = ExpandExponent("-1.2345678901234E+99");
  // A sign, the leading digit and 99 more digits: 1 + 1 + 99 = 101.
  EXPECT_EQ(101u, big.size());
  EXPECT_EQ("-12345678901234", big.substr(0, 15));
  const std::string small = ExpandExponent("-1.2345678901234E-99");
  // The three characters "-0.", then 98 zeros and the 14 mantissa digits: 3 + 98 + 14 = 115.
  EXPECT_EQ(115u, small.size());
  EXPECT_EQ("-0." + std::string(98, '0') + "12345678901234", small);
  EXPECT_EQ("%00,000,000", FormatUsing(kBlank, " 9.999999E+99", "###,###,###"));
}

TEST(FormatUsingTest, FillCodeZeroAndOtherFills) {
  // The explicit length keeps the zero codes in the expected string. The literal is split because
  // "\042" would be read as a single octal escape.
  EXPECT_EQ(std::string("\0\0"
                        "42",
                        4),
            FormatUsing(0, " 42", "####"));
  EXPECT_EQ("**42", FormatUsing('*', " 42", "####"));
  EXPECT_EQ("**42", FormatUsing(0x100 + '*', " 42", "####")) << "only the low byte counts";
  EXPECT_EQ(std::string("\0\0\0\0"
                        "1,234",
                        9),
            FormatUsing(0, " 1234", "###,###,#"));
}

TEST(FormatUsingTest, LengthLimitsAndTrailingCharacters) {
  // Value and mask may each hold 1 to 20 characters; anything outside that range gives an empty
  // string.
  EXPECT_EQ("", FormatUsing(kBlank, std::string(21, '1'), "####"));
  EXPECT_EQ("", FormatUsing(kBlank, "", "####"));
  EXPECT_EQ("", FormatUsing(kBlank, " 42", ""));
  EXPECT_EQ("", FormatUsing(kBlank, " 42", std::string(21, '#')));
  EXPECT_EQ(std::string(18, ' ') + "42", FormatUsing(kBlank, " 42", std::string(20, '#')));
  // Without a sign character all twenty characters are digits, and they fill the twenty places
  // exactly.
  EXPECT_EQ(std::string(20, '9'), FormatUsing(kBlank, std::string(20, '9'), std::string(20, '#')));
  EXPECT_EQ("  12", FormatUsing(kBlank, " 12.", "####"));
  EXPECT_EQ("  12", FormatUsing(kBlank, std::string(" 12.\0", 5), "####"))
      << "code 0, then the point";
}

// PrintUsingAt on a real machine: cells read back from the colour text buffer, page 0.
class PrintUsingAtTest : public ::testing::Test {
 protected:
  static constexpr int16_t kRow = 5;
  static constexpr int16_t kColumn = 10;
  static constexpr int16_t kAttribute = 0x1E;
  static constexpr uint8_t kMarker = '~';
  static constexpr uint8_t kMarkerAttribute = 0x07;

  void SetUp() override { MarkRow(); }

  // Marks the cells of row kRow so that a test sees which of them were written.
  void MarkRow() {
    for (int column = 1; column <= 80; ++column) {
      // The character goes in the low byte and the attribute in the high byte, the order in which
      // a text cell lies in memory.
      machine_.memory().Write16(pc::kColourTextSegment, testing_support::CellOffset(kRow, column),
                                kMarkerAttribute << 8 | kMarker);
    }
  }
  std::string Characters(int column, int count) const {
    std::string text;
    for (int i = 0; i < count; ++i) {
      text += static_cast<char>(testing_support::CellAt(machine_, kRow, column + i).character);
    }
    return text;
  }
  uint8_t Attribute(int column) const {
    return testing_support::CellAt(machine_, kRow, column).attribute;
  }
  // True when no cell of the row has changed.
  bool RowUntouched() const {
    for (int column = 1; column <= 80; ++column) {
      if (Characters(column, 1)[0] != kMarker || Attribute(column) != kMarkerAttribute) {
        return false;
      }
    }
    return true;
  }
  int16_t Print(int16_t fill, const std::string& value, const std::string& mask) {
    // Starts at a value no test expects, so a call that fails to set the error is noticed.
    int16_t error = 99;
    PrintUsingAt(writer_, 0, kRow, kColumn, kAttribute, fill, value, mask, error);
    return error;
  }

  pc::Machine machine_;
  // Must stay declared after machine_, because members are built in that order and the writer is
  // constructed from the machine.
  TextWriter writer_{machine_};
};

TEST_F(PrintUsingAtTest, WritesExactlyTheFieldsCells) {
  for (const MaskCase& c : kMaskCases) {
    // Marks again for each case; otherwise cells left by an earlier, wider field would look like a
    // write past this one.
    MarkRow();
    const int n = static_cast<int>(std::string(c.mask).size());
    ASSERT_EQ(0, Print(kBlank, c.value, c.mask)) << c.value;
    EXPECT_EQ(c.field, Characters(kColumn, n)) << "value '" << c.value << "' mask '" << c.mask;
    for (int i = 0; i < n; ++i) EXPECT_EQ(kAttribute, Attribute(kColumn + i)) << c.mask;
    // The cells on either side of the field must still hold the marker.
    EXPECT_EQ(std::string(1, kMarker), Characters(kColumn - 1, 1)) << c.mask;
    EXPECT_EQ(std::string(1, kMarker), Characters(kColumn + n, 1)) << c.mask;
    EXPECT_EQ(kMarkerAttribute, Attribute(kColumn + n)) << c.mask;
  }
}

TEST_F(PrintUsingAtTest, FillCodeZeroStopsTheWrite) {
  // The field is two zero codes and then "42". Writing ends at the first zero code, so no cell
  // changes, and that still counts as success.
  EXPECT_EQ(0, Print(0, " 42", "####"));
  EXPECT_TRUE(RowUntouched());
  EXPECT_EQ(0, Print(0, " 1234", "####")) << "a field without fill is written whole";
  EXPECT_EQ("~1234~", Characters(kColumn - 1, 6));
}

TEST_F(PrintUsingAtTest, LengthErrorsWriteNothing) {
  // Error 1 stands for a bad value length and error 2 for a bad mask length.
  EXPECT_EQ(1, Print(kBlank, std::string(21, '1'), "####"));
  EXPECT_EQ(1, Print(kBlank, "", "####"));
  EXPECT_EQ(2, Print(kBlank, " 42", ""));
  EXPECT_EQ(2, Print(kBlank, " 42", std::string(21, '#')));
  EXPECT_EQ(1, Print(kBlank, "", "")) << "the value is examined first";
  EXPECT_TRUE(RowUntouched());
}

TEST_F(PrintUsingAtTest, PreparesTheValueWithoutExpansion) {
  // FormatUsing gives "  150" for the same value and mask, because it expands the exponent first.
  EXPECT_EQ(0, Print(kBlank, " 1.5E+02", "#####")) << "an exponent form is cut at its point";
  EXPECT_EQ("    1", Characters(kColumn, 5));
  EXPECT_EQ(0, Print(kBlank, " 12.", "####"));
  EXPECT_EQ("  12", Characters(kColumn, 4));
  EXPECT_EQ(0, Print(kBlank, std::string(" 12\0", 4), "####"));
  EXPECT_EQ("  12", Characters(kColumn, 4));
  // A lone sign character counts as zero, as in the shared table.
  EXPECT_EQ(0, Print(kBlank, " ", "####"));
  EXPECT_EQ("   0", Characters(kColumn, 4));
}

}  // namespace
}  // namespace screen
