// Recognising mouse reports in the terminal's input.
#include "app/terminal/terminal_mouse.h"

#include <algorithm>

namespace app {
namespace {

constexpr int kX10Offset = 32;  // X10 reports carry each value plus 32
constexpr int kWheelBit = 64;
constexpr int kShiftBit = 4;
constexpr int kMotionBit = 32;
constexpr size_t kLongestSgrReport = 24;

// The wheel turn of a button code, if it is one.
std::optional<WheelTurn> TurnOf(int button) {
  if (button < 0 || (button & kWheelBit) == 0 || (button & kMotionBit) != 0 || button >= 128) {
    return std::nullopt;
  }
  bool shift = (button & kShiftBit) != 0;
  switch (button & 3) {
    case 0: return shift ? WheelTurn::kLeft : WheelTurn::kUp;
    case 1: return shift ? WheelTurn::kRight : WheelTurn::kDown;
    case 2: return WheelTurn::kLeft;
    default: return WheelTurn::kRight;
  }
}

// ESC [ < button ; column ; row M|m, from `bytes[3]` on.
MouseScan ScanSgr(std::string_view bytes, size_t* length, std::optional<WheelTurn>* turn) {
  int fields = 1;
  int button = 0;
  for (size_t i = 3; i < bytes.size() && i < kLongestSgrReport; ++i) {
    char c = bytes[i];
    if (c >= '0' && c <= '9') {
      // Any button past the few there are will do; the number is only kept from overflowing.
      if (fields == 1) button = std::min(button, 9999) * 10 + (c - '0');
    } else if (c == ';' && fields < 3) {
      ++fields;
    } else if ((c == 'M' || c == 'm') && fields == 3) {
      *length = i + 1;
      *turn = c == 'M' ? TurnOf(button) : std::nullopt;  // a release turns nothing
      return MouseScan::kWhole;
    } else {
      return MouseScan::kNone;
    }
  }
  return bytes.size() < kLongestSgrReport ? MouseScan::kPartial : MouseScan::kNone;
}

}  // namespace

MouseScan ScanMouseReport(std::string_view bytes, size_t* length, std::optional<WheelTurn>* turn) {
  if (bytes.size() < 3) return MouseScan::kNone;
  if (bytes[0] != '\033' || bytes[1] != '[') return MouseScan::kNone;
  if (bytes[2] == '<') return ScanSgr(bytes, length, turn);
  if (bytes[2] != 'M') return MouseScan::kNone;
  if (bytes.size() < 6) return MouseScan::kPartial;
  *length = 6;
  *turn = TurnOf(static_cast<unsigned char>(bytes[3]) - kX10Offset);
  return MouseScan::kWhole;
}

}  // namespace app
