// The window's keyboard as the PC's: SDL key presses and typed text turned into the key reads
// the console gives.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

/// The key read of a key press that types no text: Enter, Esc, Backspace, Tab, the arrows,
/// Home, End, PgUp, PgDn, Ins, Del (also on the keypad without Num Lock) and F1 to F10, with
/// their Shift and Ctrl forms as a PC keyboard gives them, and Ctrl with a letter (01h to 1Ah)
/// or with [ \ ] 6 - 2 Space. "" for every other press: printable keys arrive as text.
std::string WindowKeyRead(SDL_Keycode key, uint16_t modifiers);

/// The key reads of typed text (UTF-8): one for each character code page 437 holds.
std::vector<std::string> WindowTextKeyReads(std::string_view text);

}  // namespace app
