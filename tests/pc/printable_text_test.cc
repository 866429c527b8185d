// Text for one-line messages: printable text and UTF-8 kept, everything a terminal acts on
// or cannot read escaped.
#include "pc/printable_text.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(PrintableText, EscapesControlBytesAndMalformedUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain/path name.img", "plain/path name.img"},
      {"caf\xC3\xA9 \xE2\x94\x80 \xF0\x9F\x93\x81", "caf\xC3\xA9 \xE2\x94\x80 \xF0\x9F\x93\x81"},
      {"two\nlines", "two\\x0Alines"},
      {"\x1B[2Jcleared", "\\x1B[2Jcleared"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"tab\there\r\x7F", "tab\\x09here\\x0D\\x7F"},
      {"c1 \xC2\x9B"
       "31m",
       "c1 \\xC2\\x9B31m"},                        // U+009B, the 8-bit CSI
      {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},            // U+00A0 is printable
      {"latin1 \xE9t\xE9", "latin1 \\xE9t\\xE9"},  // a lone lead byte
      {"\x9B"
       "31m",
       "\\x9B31m"},                                  // a lone continuation byte
      {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong "/"
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},           // overlong, three bytes
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"cut \xE2\x94", "cut \\xE2\\x94"},            // a sequence cut off at the end
      {"back\\slash", "back\\slash"},
      {"", ""},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(shown, PrintableText(text)) << shown;
    EXPECT_EQ(shown, PrintableText(shown)) << "again: " << shown;
  }
}

// Whatever the bytes, the result is one line of printable characters.
TEST(PrintableText, EveryByteValueGivesOneCleanLine) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string shown = PrintableText(all + all);
  for (char c : shown) {
    uint8_t byte = static_cast<uint8_t>(c);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F && byte < 0x80) << int{byte};
  }
}

}  // namespace
}  // namespace pc
