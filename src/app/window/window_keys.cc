// The PC key reads of SDL keys: one table for the keys without text, Ctrl forms by rule.
#include "app/window/window_keys.h"

#include <optional>

#include "app/key_script.h"
#include "app/render/cp437_unicode.h"

namespace app {
namespace {

// One key read: a character, or NUL and a scan code.
struct Read {
  bool extended;
  char code;
  std::string text() const { return extended ? ExtendedKey(code) : std::string(1, code); }
};
constexpr Read Chr(char code) {
  return {false, code};
}
constexpr Read Ext(int scan) {
  return {true, static_cast<char>(scan)};
}

// What a PC keyboard reads for a key alone, with Shift and with Ctrl.
struct SpecialKey {
  SDL_Keycode key;
  bool keypad;  // a keypad key: these reads only without Num Lock
  Read plain, shift, ctrl;
};

constexpr SpecialKey kSpecialKeys[] = {
    {SDLK_RETURN, false, Chr('\r'), Chr('\r'), Chr('\n')},
    {SDLK_KP_ENTER, false, Chr('\r'), Chr('\r'), Chr('\n')},
    {SDLK_ESCAPE, false, Chr('\x1B'), Chr('\x1B'), Chr('\x1B')},
    {SDLK_BACKSPACE, false, Chr('\b'), Chr('\b'), Chr('\x7F')},
    {SDLK_TAB, false, Chr('\t'), Ext(0x0F), Ext(0x94)},
    {SDLK_UP, false, Ext(0x48), Ext(0x48), Ext(0x8D)},
    {SDLK_DOWN, false, Ext(0x50), Ext(0x50), Ext(0x91)},
    {SDLK_LEFT, false, Ext(0x4B), Ext(0x4B), Ext(0x73)},
    {SDLK_RIGHT, false, Ext(0x4D), Ext(0x4D), Ext(0x74)},
    {SDLK_HOME, false, Ext(0x47), Ext(0x47), Ext(0x77)},
    {SDLK_END, false, Ext(0x4F), Ext(0x4F), Ext(0x75)},
    {SDLK_PAGEUP, false, Ext(0x49), Ext(0x49), Ext(0x84)},
    {SDLK_PAGEDOWN, false, Ext(0x51), Ext(0x51), Ext(0x76)},
    {SDLK_INSERT, false, Ext(0x52), Ext(0x52), Ext(0x92)},
    {SDLK_DELETE, false, Ext(0x53), Ext(0x53), Ext(0x93)},
    {SDLK_KP_8, true, Ext(0x48), Ext(0x48), Ext(0x8D)},
    {SDLK_KP_2, true, Ext(0x50), Ext(0x50), Ext(0x91)},
    {SDLK_KP_4, true, Ext(0x4B), Ext(0x4B), Ext(0x73)},
    {SDLK_KP_6, true, Ext(0x4D), Ext(0x4D), Ext(0x74)},
    {SDLK_KP_7, true, Ext(0x47), Ext(0x47), Ext(0x77)},
    {SDLK_KP_1, true, Ext(0x4F), Ext(0x4F), Ext(0x75)},
    {SDLK_KP_9, true, Ext(0x49), Ext(0x49), Ext(0x84)},
    {SDLK_KP_3, true, Ext(0x51), Ext(0x51), Ext(0x76)},
    {SDLK_KP_0, true, Ext(0x52), Ext(0x52), Ext(0x92)},
    {SDLK_KP_PERIOD, true, Ext(0x53), Ext(0x53), Ext(0x93)},
};

// F1 to F10: their scan codes alone, with Shift and with Ctrl start here and follow in order.
constexpr char kShiftF1 = 0x54;
constexpr char kCtrlF1 = 0x5E;

// Ctrl with a key that is not a letter: the control characters a PC keyboard gives.
std::optional<std::string> CtrlCharacter(SDL_Keycode key) {
  switch (key) {
    case SDLK_LEFTBRACKET: return "\x1B";
    case SDLK_BACKSLASH: return "\x1C";
    case SDLK_RIGHTBRACKET: return "\x1D";
    case SDLK_6: return "\x1E";
    case SDLK_MINUS: return "\x1F";
    case SDLK_2: return ExtendedKey(scan_code::kCtrlAt);
    case SDLK_SPACE: return " ";
    default: return std::nullopt;
  }
}

}  // namespace

std::string WindowKeyRead(SDL_Keycode key, uint16_t modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0 && (modifiers & KMOD_ALT) == 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  for (const SpecialKey& special : kSpecialKeys) {
    if (special.key != key || (special.keypad && (modifiers & KMOD_NUM) != 0)) continue;
    return (ctrl ? special.ctrl : shift ? special.shift : special.plain).text();
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    const char first = ctrl ? kCtrlF1 : shift ? kShiftF1 : scan_code::kF1;
    return ExtendedKey(static_cast<char>(first + (key - SDLK_F1)));
  }
  if (!ctrl) return "";
  if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>(key - SDLK_a + 1));
  return CtrlCharacter(key).value_or("");
}

std::vector<std::string> WindowTextKeyReads(std::string_view text) {
  std::vector<std::string> reads;
  size_t at = 0;
  while (at < text.size()) {
    char32_t character;
    if (!DecodeUtf8(text, &at, &character)) {
      ++at;  // a malformed byte types nothing
      continue;
    }
    std::optional<uint8_t> code = UnicodeToCp437(character);
    if (code && *code != 0) reads.emplace_back(1, static_cast<char>(*code));
  }
  return reads;
}

}  // namespace app
