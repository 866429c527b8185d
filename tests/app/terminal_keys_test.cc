// How the terminal's keys become the program's key reads: function keys as NUL and the PC scan
// code, typed characters as their code page 437 byte.
#include <gtest/gtest.h>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "app/terminal/terminal_display.h"

namespace app {
namespace {

std::string Ext(char scan) {
  return std::string(1, '\0') + scan;
}

TEST(TerminalKeysTest, KeyReads) {
  struct Case {
    bool function_key;
    uint32_t key;
    std::string read;
  } cases[] = {
      {true, KEY_UP, Ext(0x48)},    {true, KEY_DOWN, Ext(0x50)},
      {true, KEY_LEFT, Ext(0x4B)},  {true, KEY_RIGHT, Ext(0x4D)},
      {true, KEY_HOME, Ext(0x47)},  {true, KEY_END, Ext(0x4F)},
      {true, KEY_PPAGE, Ext(0x49)}, {true, KEY_NPAGE, Ext(0x51)},
      {true, KEY_IC, Ext(0x52)},    {true, KEY_DC, Ext(0x53)},
      {true, KEY_F(1), Ext(0x3B)},  {true, KEY_F(10), Ext(0x44)},
      {true, KEY_F(11), ""},        {true, KEY_BACKSPACE, "\b"},
      {true, KEY_ENTER, "\r"},      {false, 'q', "q"},
      {false, '\r', "\r"},          {false, '\n', "\r"},
      {false, 0x7F, "\b"},          {false, 0x1B, "\x1B"},
      {false, '\t', "\t"},          {false, 0x01, "\x01"},
      {false, 0x00E9, "\x82"},      {false, 0x263A, "\x01"},
      {false, 0x4E2D, ""},          {false, 0, Ext(0x03)},  // Ctrl-@ as a PC types it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.read, TerminalKeyRead(c.function_key, c.key)) << c.function_key << " " << c.key;
  }
}

}  // namespace
}  // namespace app
