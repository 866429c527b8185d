// Key scripts: the keys a headless run types, written as text with <name> for special keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

/// The DOS key reads that special keys give: NUL and the PC scan code.
namespace scan_code {
inline constexpr char kCtrlAt = 0x03;  // Ctrl-@, the key that types NUL
inline constexpr char kF1 = 0x3B;      // F1 to F10 follow in order
inline constexpr char kHome = 0x47;
inline constexpr char kUp = 0x48;
inline constexpr char kPageUp = 0x49;
inline constexpr char kLeft = 0x4B;
inline constexpr char kRight = 0x4D;
inline constexpr char kEnd = 0x4F;
inline constexpr char kDown = 0x50;
inline constexpr char kPageDown = 0x51;
inline constexpr char kInsert = 0x52;
inline constexpr char kDelete = 0x53;
}  // namespace scan_code

/// The key read of an extended key: NUL followed by `scan`.
inline std::string ExtendedKey(char scan) {
  return std::string(1, '\0') + scan;
}

/// Turns `script` into key reads, one string each ("x", or NUL plus scan code). Each
/// character is typed as itself (UTF-8 text as its code page 437 byte); <up> <down> <left>
/// <right> <home> <end> <pgup> <pgdn> <ins> <del> <f1>..<f10> are extended keys; <esc>
/// <enter> <tab> <bs> and <lt> ("<") ordinary ones. Returns false with `error` set for an
/// unknown name, a "<" without its ">", or a character code page 437 cannot show.
bool ParseKeyScript(std::string_view script, std::vector<std::string>* keys, std::string* error);

}  // namespace app
