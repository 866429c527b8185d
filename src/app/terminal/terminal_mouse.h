// The terminal's mouse reports among the keys: the display turns on reporting (normal tracking,
// SGR encoding) while a part of the screen is hidden, and takes the wheel's turns out of what
// ncurses reads, so that no byte of a report ever reaches the program as a key.
#pragma once

#include <cstdint>
#include <vector>

namespace app {

/// The escape sequences that turn mouse reporting on and off.
inline constexpr char kMouseReportingOn[] = "\033[?1000h\033[?1006h";
inline constexpr char kMouseReportingOff[] = "\033[?1006l\033[?1000l";

/// One thing that ncurses' get_wch read: a function key code (KEY_MOUSE, KEY_UP, ...) when
/// `function_key`, else a character.
struct InputEvent {
  bool function_key = false;
  uint32_t key = 0;
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

/// Which way the wheel turned; Shift with the wheel turns it sideways.
enum class WheelTurn { kUp, kDown, kLeft, kRight };

/// Takes the mouse reports out of `events`, one read's worth of input: the X10 form (KEY_MOUSE,
/// then the button and two coordinate bytes) and the SGR form (ESC [ < button ; column ; row,
/// then M or m). Returns the wheel turns they held, in order; the other reports (clicks,
/// motion) are dropped, and what is left in `events` is the keyboard's.
std::vector<WheelTurn> TakeMouseReports(std::vector<InputEvent>& events);

}  // namespace app
