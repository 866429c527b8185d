// Numeric masks: fields formatted as strings, the exponent expansion, and fields written to the
// screen of a real machine.
#include "screen/numeric_mask.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace screen {
namespace {

constexpr int16_t kBlank = 32;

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
  for (const Case& c : cases) {
    EXPECT_EQ(c.expanded, ExpandExponent(c.value)) << c.value;
    EXPECT_EQ(c.field, FormatUsing(kBlank, c.value, c.mask)) << c.value;
  }
}

TEST(ExpandExponentTest, TextsThatAreNotExponentForms) {
  EXPECT_EQ(" 1E+7", ExpandExponent(" 1E+7"));  // shorter than six: unchanged
  EXPECT_EQ(" 123456", ExpandExponent(" 123456"));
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
  EXPECT_EQ(101u, big.size());
  EXPECT_EQ("-12345678901234", big.substr(0, 15));
  const std::string small = ExpandExponent("-1.2345678901234E-99");
  EXPECT_EQ(115u, small.size());
  EXPECT_EQ("-0." + std::string(98, '0') + "12345678901234", small);
  EXPECT_EQ("%00,000,000", FormatUsing(kBlank, " 9.999999E+99", "###,###,###"));
}

TEST(FormatUsingTest, FillCodeZeroAndOtherFills) {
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
  EXPECT_EQ("", FormatUsing(kBlank, std::string(21, '1'), "####"));
  EXPECT_EQ("", FormatUsing(kBlank, "", "####"));
  EXPECT_EQ("", FormatUsing(kBlank, " 42", ""));
  EXPECT_EQ("", FormatUsing(kBlank, " 42", std::string(21, '#')));
  EXPECT_EQ(std::string(18, ' ') + "42", FormatUsing(kBlank, " 42", std::string(20, '#')));
  EXPECT_EQ(std::string(20, '9'), FormatUsing(kBlank, std::string(20, '9'), std::string(20, '#')));
  EXPECT_EQ("  12", FormatUsing(kBlank, " 12.", "####"));
  EXPECT_EQ("  12", FormatUsing(kBlank, std::string(" 12.\0", 5), "####"))
      << "code 0, then the point";
}

}  // namespace
}  // namespace screen
