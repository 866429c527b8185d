// The number-to-text conversion: integer and single-precision figures as the screens show them.
#include "screen/number_text.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace screen {
namespace {

// Pins the exact strings the two converters return: a sign character first, blank or "-", then the
// figure without padding. Integers are checked down to the 64-bit minimum, singles on both sides
// of the switch to exponent form.
TEST(NumberTextTest, SignCharacterThenDigits) {
  EXPECT_EQ(" 42", NumberText(42));
  EXPECT_EQ(" 0", NumberText(0));
  EXPECT_EQ("-7", NumberText(-7));
  EXPECT_EQ(" 4294967295", NumberText(4294967295LL));
  EXPECT_EQ("-9223372036854775808", NumberText(std::numeric_limits<int64_t>::min()));
}

TEST(SingleNumberTextTest, WholeNumbersAndExponentForm) {
  struct Case {
    float value;
    const char* text;
  };
  // At most seven significant digits are shown: 9999999 still prints in full, 10000000 needs eight
  // and becomes 1E+07, and 12345678 is rounded to 1.234568E+07. Negative zero gets the blank sign,
  // like plain zero.
  const Case cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {5.0f, " 5"},
      {-42.0f, "-42"},
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {12345600.0f, " 1.23456E+07"},
      {-250000000.0f, "-2.5E+08"},
      {99999999.0f, " 1E+08"},  // rounding carries into the next exponent
      {4294967296.0f, " 4.294967E+09"},
      {1e38f, " 1E+38"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, SingleNumberText(c.value)) << c.value;
  }
}

TEST(SingleNumberTextTest, FractionsInBasicForm) {
  EXPECT_EQ(" .5", SingleNumberText(0.5f));
  EXPECT_EQ("-3.7", SingleNumberText(-3.7f));
  EXPECT_EQ(" 3.141593", SingleNumberText(3.14159265f));
  EXPECT_EQ(" .01", SingleNumberText(0.01f));
  EXPECT_EQ(" 1.5E-03", SingleNumberText(0.0015f));
  // Rounding to seven digits uses up the fraction, and no point is left behind.
  EXPECT_EQ(" 1234568", SingleNumberText(1234567.5f));
}

TEST(SingleNumberTextTest, NonFiniteValuesGiveText) {
  EXPECT_FALSE(SingleNumberText(std::numeric_limits<float>::quiet_NaN()).empty());
  // For infinities only the sign position is fixed; the wording after it is left open.
  EXPECT_EQ('-', SingleNumberText(-std::numeric_limits<float>::infinity())[0]);
  EXPECT_EQ(' ', SingleNumberText(std::numeric_limits<float>::infinity())[0]);
}

}  // namespace
}  // namespace screen
