// The narrow glyph table: line characters by the arms they draw, the other graphics by hand,
// letters by the letter they carry.
#include "app/terminal/terminal_charset.h"

#include <array>
#include <cstring>

namespace app {
namespace {

// The arms of a box-drawing character.
constexpr int kUp = 1, kDown = 2, kLeft = 4, kRight = 8;

// Bytes B3h-DAh, the single, double and mixed lines: which arms each draws.
constexpr std::array<uint8_t, 0xDA - 0xB3 + 1> kLineArms = {
    kUp | kDown,                   // B3
    kUp | kDown | kLeft,           // B4
    kUp | kDown | kLeft,           // B5
    kUp | kDown | kLeft,           // B6
    kDown | kLeft,                 // B7
    kDown | kLeft,                 // B8
    kUp | kDown | kLeft,           // B9
    kUp | kDown,                   // BA
    kDown | kLeft,                 // BB
    kUp | kLeft,                   // BC
    kUp | kLeft,                   // BD
    kUp | kLeft,                   // BE
    kDown | kLeft,                 // BF
    kUp | kRight,                  // C0
    kUp | kLeft | kRight,          // C1
    kDown | kLeft | kRight,        // C2
    kUp | kDown | kRight,          // C3
    kLeft | kRight,                // C4
    kUp | kDown | kLeft | kRight,  // C5
    kUp | kDown | kRight,          // C6
    kUp | kDown | kRight,          // C7
    kUp | kRight,                  // C8
    kDown | kRight,                // C9
    kUp | kLeft | kRight,          // CA
    kDown | kLeft | kRight,        // CB
    kUp | kDown | kRight,          // CC
    kLeft | kRight,                // CD
    kUp | kDown | kLeft | kRight,  // CE
    kUp | kLeft | kRight,          // CF
    kUp | kLeft | kRight,          // D0
    kDown | kLeft | kRight,        // D1
    kDown | kLeft | kRight,        // D2
    kUp | kRight,                  // D3
    kUp | kRight,                  // D4
    kDown | kRight,                // D5
    kDown | kRight,                // D6
    kUp | kDown | kLeft | kRight,  // D7
    kUp | kDown | kLeft | kRight,  // D8
    kUp | kLeft,                   // D9
    kDown | kRight,                // DA
};

// The ACS character that draws a set of arms.
char AcsOfArms(int arms) {
  switch (arms) {
    case kLeft | kRight: return 'q';                // ACS_HLINE
    case kUp | kDown: return 'x';                   // ACS_VLINE
    case kDown | kRight: return 'l';                // ACS_ULCORNER
    case kDown | kLeft: return 'k';                 // ACS_URCORNER
    case kUp | kRight: return 'm';                  // ACS_LLCORNER
    case kUp | kLeft: return 'j';                   // ACS_LRCORNER
    case kUp | kDown | kRight: return 't';          // ACS_LTEE
    case kUp | kDown | kLeft: return 'u';           // ACS_RTEE
    case kDown | kLeft | kRight: return 'w';        // ACS_TTEE
    case kUp | kLeft | kRight: return 'v';          // ACS_BTEE
    case kUp | kDown | kLeft | kRight: return 'n';  // ACS_PLUS
    default: return 0;
  }
}

// The other graphics that the ACS set draws: blocks, shades, arrows, a few symbols.
char OtherAcs(uint8_t code) {
  switch (code) {
    case 0xB0:
    case 0xB1:
    case 0xB2: return 'a';  // ACS_CKBOARD
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE: return '0';  // ACS_BLOCK
    case 0x18:
    case 0x1E: return '-';  // ACS_UARROW
    case 0x19:
    case 0x1F: return '.';  // ACS_DARROW
    case 0x1A:
    case 0x10: return '+';  // ACS_RARROW
    case 0x1B:
    case 0x11: return ',';  // ACS_LARROW
    case 0x04: return '`';  // ACS_DIAMOND
    case 0x07:
    case 0xF9:
    case 0xFA: return '~';  // ACS_BULLET
    case 0xF8: return 'f';  // ACS_DEGREE
    case 0xF1: return 'g';  // ACS_PLMINUS
    case 0xF3: return 'y';  // ACS_LEQUAL
    case 0xF2: return 'z';  // ACS_GEQUAL
    case 0xE3: return '{';  // ACS_PI
    case 0x9C: return '}';  // ACS_STERLING
    default: return 0;
  }
}

// The nearest ASCII character of each byte of 00h-1Fh and of 80h-FFh, for the line-drawing
// characters too (a terminal without that set); '?' where none is near.
constexpr char kLowAscii[] = " oo?*??*#oO????*><|!PS-|^v><L-^v";
constexpr char kHighAscii[] =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--?\?!<>"  // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++=++"   // C0
    "+++++++++++#####"   // D0
    "asGpSsutFOOd8fen"   // E0
    "=+><()/~o..vn2# ";  // F0
static_assert(sizeof kLowAscii == 33 && sizeof kHighAscii == 129);

}  // namespace

NarrowGlyph NarrowGlyphOf(uint8_t code) {
  NarrowGlyph glyph;
  if (code >= 0xB3 && code <= 0xDA) {
    glyph.acs = AcsOfArms(kLineArms[code - 0xB3]);
  } else {
    glyph.acs = OtherAcs(code);
  }
  if (code >= 0x20 && code < 0x7F) {
    glyph.ascii = static_cast<char>(code);
  } else if (code < 0x20) {
    glyph.ascii = kLowAscii[code];
  } else if (code == 0x7F) {
    glyph.ascii = '^';
  } else {
    glyph.ascii = kHighAscii[code - 0x80];
  }
  return glyph;
}

}  // namespace app
