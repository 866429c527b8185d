// The terminal's mouse reports among the keys: the display turns on reporting (normal tracking,
// SGR encoding) while a part of the screen is hidden, and reads every report whole out of the
// terminal's input, in either encoding whatever the terminal's description says, so that no
// byte of a report ever reaches the program as a key.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace app {

/// The escape sequences that turn mouse reporting on and off.
inline constexpr char kMouseReportingOn[] = "\033[?1000h\033[?1006h";
inline constexpr char kMouseReportingOff[] = "\033[?1006l\033[?1000l";

/// Which way the wheel turned; Shift with the wheel turns it sideways.
enum class WheelTurn { kUp, kDown, kLeft, kRight };

/// What the start of some input holds.
enum class MouseScan {
  kNone,     // no mouse report
  kPartial,  // the start of one (ESC [ < or ESC [ M and what may follow): the rest is to come
  kWhole,    // a whole report
};

/// Looks for a mouse report at the start of `bytes`: the SGR form (ESC [ < button ; column ;
/// row, then M for a press or m for a release) or the X10 form (ESC [ M, then the button, the
/// column and the row as bytes plus 32). For a whole one, `length` is its length and `turn`
/// the wheel's turn, if it was one (clicks, releases and motion are no turn).
MouseScan ScanMouseReport(std::string_view bytes, size_t* length, std::optional<WheelTurn>* turn);

}  // namespace app
