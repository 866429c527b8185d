// The window's keys as PC key reads: the keys without text with their Shift and Ctrl forms,
// Ctrl with letters and signs, and typed text.
#include "app/window/window_keys.h"

#include <string>
#include <vector>

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

namespace app {
namespace {

std::string Ext(int scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

TEST(WindowKeysTest, KeysWithoutTextReadAsOnAPc) {
  const struct {
    SDL_Keycode key;
    uint16_t modifiers;
    std::string read;
  } cases[] = {
      {SDLK_RETURN, KMOD_NONE, "\r"},
      {SDLK_KP_ENTER, KMOD_NONE, "\r"},
      {SDLK_RETURN, KMOD_LCTRL, "\n"},
      {SDLK_ESCAPE, KMOD_NONE, "\x1B"},
      {SDLK_BACKSPACE, KMOD_NONE, "\b"},
      {SDLK_BACKSPACE, KMOD_RCTRL, "\x7F"},
      {SDLK_TAB, KMOD_NONE, "\t"},
      {SDLK_TAB, KMOD_LSHIFT, Ext(0x0F)},
      {SDLK_UP, KMOD_NONE, Ext(0x48)},
      {SDLK_UP, KMOD_LSHIFT, Ext(0x48)},
      {SDLK_UP, KMOD_LCTRL, Ext(0x8D)},
      {SDLK_DOWN, KMOD_NONE, Ext(0x50)},
      {SDLK_LEFT, KMOD_LCTRL, Ext(0x73)},
      {SDLK_RIGHT, KMOD_NONE, Ext(0x4D)},
      {SDLK_HOME, KMOD_NONE, Ext(0x47)},
      {SDLK_END, KMOD_LCTRL, Ext(0x75)},
      {SDLK_PAGEUP, KMOD_NONE, Ext(0x49)},
      {SDLK_PAGEDOWN, KMOD_NONE, Ext(0x51)},
      {SDLK_PAGEDOWN, KMOD_LCTRL, Ext(0x76)},
      {SDLK_INSERT, KMOD_NONE, Ext(0x52)},
      {SDLK_DELETE, KMOD_NONE, Ext(0x53)},
      {SDLK_F1, KMOD_NONE, Ext(0x3B)},
      {SDLK_F10, KMOD_NONE, Ext(0x44)},
      {SDLK_F1, KMOD_RSHIFT, Ext(0x54)},
      {SDLK_F10, KMOD_LSHIFT, Ext(0x5D)},
      {SDLK_F5, KMOD_LCTRL, Ext(0x62)},
      {SDLK_F11, KMOD_NONE, ""},          // a PC/XT keyboard has no F11
      {SDLK_KP_8, KMOD_NONE, Ext(0x48)},  // the keypad without Num Lock
      {SDLK_KP_PERIOD, KMOD_NONE, Ext(0x53)},
      {SDLK_KP_8, KMOD_NUM, ""},  // with Num Lock it types a digit, as text
      {SDLK_a, KMOD_LCTRL, "\x01"},
      {SDLK_c, KMOD_RCTRL, "\x03"},
      {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, "\x1A"},
      {SDLK_LEFTBRACKET, KMOD_LCTRL, "\x1B"},
      {SDLK_BACKSLASH, KMOD_LCTRL, "\x1C"},
      {SDLK_RIGHTBRACKET, KMOD_LCTRL, "\x1D"},
      {SDLK_6, KMOD_LCTRL, "\x1E"},
      {SDLK_MINUS, KMOD_LCTRL, "\x1F"},
      {SDLK_2, KMOD_LCTRL, Ext(0x03)},  // Ctrl-@: NUL
      {SDLK_a, KMOD_NONE, ""},          // letters come as text
      {SDLK_m, KMOD_LSHIFT, ""},
      {SDLK_a, KMOD_LCTRL | KMOD_LALT, ""},  // AltGr on some layouts: text, not Ctrl
      {SDLK_LSHIFT, KMOD_LSHIFT, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.read, WindowKeyRead(c.key, c.modifiers))
        << SDL_GetKeyName(c.key) << " with modifiers " << c.modifiers;
  }
}

TEST(WindowKeysTest, TypedTextReadsAsCodePage437) {
  using Reads = std::vector<std::string>;
  EXPECT_EQ((Reads{"m"}), WindowTextKeyReads("m"));
  EXPECT_EQ((Reads{"Q", " ", "1"}), WindowTextKeyReads("Q 1"));
  EXPECT_EQ((Reads{"\x81", "\xE1"}), WindowTextKeyReads("\xC3\xBC\xC3\x9F"));  // ü ß
  EXPECT_EQ((Reads{"a"}), WindowTextKeyReads("\xE2\x82\xAC"
                                             "a"));  // € has no code
  EXPECT_EQ((Reads{"b"}), WindowTextKeyReads("\xC3"
                                             "b"));  // a cut-off sequence types nothing
  EXPECT_TRUE(WindowTextKeyReads("").empty());
}

}  // namespace
}  // namespace app
