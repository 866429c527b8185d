// Code page 437 outside a UTF-8 locale: every byte becomes a line-drawing character or
// printable ASCII, and the analyser's boxes, blocks and arrows are all line drawing.
#include "app/terminal/terminal_charset.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace app {
namespace {

// The ACS codes that ncurses draws (acs_map letters).
const std::string kAcsCodes = "lmkjtuvwqxn`afg~,+.-h0yz{|}";

TEST(TerminalCharsetTest, EveryByteIsLineDrawingOrPrintableAscii) {
  for (int code = 0; code < 256; ++code) {
    NarrowGlyph glyph = NarrowGlyphOf(static_cast<uint8_t>(code));
    EXPECT_TRUE(glyph.ascii >= 0x20 && glyph.ascii < 0x7F) << code;
    if (glyph.acs != 0) {
      EXPECT_NE(std::string::npos, kAcsCodes.find(glyph.acs)) << code;
    }
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(static_cast<char>(code), glyph.ascii);
      EXPECT_EQ(0, glyph.acs) << code;
    }
  }
  EXPECT_EQ(' ', NarrowGlyphOf(0x00).ascii);
  EXPECT_EQ(' ', NarrowGlyphOf(0xFF).ascii);  // the no-break space
}

TEST(TerminalCharsetTest, LinesBlocksShadesAndArrowsAreLineDrawing) {
  struct Case {
    uint8_t code;
    char acs;
  } cases[] = {
      {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'},  // single and double lines
      {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},  // top left corners, mixed too
      {0xBF, 'k'}, {0xBB, 'k'}, {0xC0, 'm'}, {0xC8, 'm'},  // the other corners
      {0xD9, 'j'}, {0xBC, 'j'}, {0xC3, 't'}, {0xCC, 't'},  // tees
      {0xB4, 'u'}, {0xB9, 'u'}, {0xC2, 'w'}, {0xCB, 'w'},
      {0xC1, 'v'}, {0xCA, 'v'}, {0xC5, 'n'}, {0xCE, 'n'},  // crossings
      {0xDB, '0'}, {0xDC, '0'}, {0xDF, '0'}, {0xDD, '0'},  // full and half blocks
      {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'},               // shades
      {0x10, '+'}, {0x11, ','}, {0x18, '-'}, {0x19, '.'},  // pointers and arrows
      {0xF8, 'f'}, {0xF1, 'g'}, {0xE3, '{'}, {0x9C, '}'},  // symbols the set has
  };
  for (const Case& c : cases) EXPECT_EQ(c.acs, NarrowGlyphOf(c.code).acs) << int{c.code};
  // Every line character from B3h to DAh is drawn.
  for (int code = 0xB3; code <= 0xDA; ++code) {
    EXPECT_NE(0, NarrowGlyphOf(static_cast<uint8_t>(code)).acs) << code;
  }
}

TEST(TerminalCharsetTest, LettersLoseTheirAccentsAndQuestionMarksAreRare) {
  struct Case {
    uint8_t code;
    char ascii;
  } cases[] = {
      {0x80, 'C'}, {0x81, 'u'}, {0x82, 'e'}, {0x8E, 'A'}, {0x99, 'O'}, {0x9A, 'U'},
      {0xA4, 'n'}, {0xA5, 'N'}, {0xE1, 's'}, {0xE4, 'S'}, {0xAE, '<'}, {0xAF, '>'},
      {0xFD, '2'}, {0xF6, '/'}, {0xC4, '-'}, {0xB3, '|'}, {0xDA, '+'}, {0xDB, '#'},
  };
  for (const Case& c : cases) EXPECT_EQ(c.ascii, NarrowGlyphOf(c.code).ascii) << int{c.code};
  // "?" only where nothing comes close: card suits, signs, fractions, the inverted "?".
  std::set<int> unmatched;
  for (int code = 0; code < 256; ++code) {
    NarrowGlyph glyph = NarrowGlyphOf(static_cast<uint8_t>(code));
    if (glyph.acs == 0 && glyph.ascii == '?' && code != '?') unmatched.insert(code);
  }
  EXPECT_EQ((std::set<int>{0x03, 0x05, 0x06, 0x0B, 0x0C, 0x0D, 0x0E, 0xA8, 0xAB, 0xAC}), unmatched);
}

}  // namespace
}  // namespace app
