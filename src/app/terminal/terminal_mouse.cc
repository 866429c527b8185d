// Recognising mouse reports in ncurses' input.
#include "app/terminal/terminal_mouse.h"

#include <algorithm>
#include <optional>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

namespace app {
namespace {

constexpr uint32_t kEscape = 0x1B;
constexpr int kX10Offset = 32;  // X10 reports carry each value plus 32
constexpr int kWheelBit = 64;
constexpr int kShiftBit = 4;
constexpr int kMotionBit = 32;
constexpr size_t kLongestSgrReport = 24;

bool Is(const InputEvent& event, uint32_t character) {
  return !event.function_key && event.key == character;
}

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

// The length of the SGR report at `events[at]` (ESC [ < digits ; digits ; digits M|m) and its
// button, or 0 when there is none.
size_t SgrReport(const std::vector<InputEvent>& events, size_t at, int* button) {
  if (at + 3 > events.size() || !Is(events[at], kEscape) || !Is(events[at + 1], '[') ||
      !Is(events[at + 2], '<')) {
    return 0;
  }
  int fields = 1;
  *button = 0;
  for (size_t i = at + 3; i < events.size() && i - at < kLongestSgrReport; ++i) {
    const InputEvent& event = events[i];
    if (event.function_key) return 0;
    if (event.key >= '0' && event.key <= '9') {
      // Any button past the few there are will do; the number is only kept from overflowing.
      if (fields == 1) *button = std::min(*button, 9999) * 10 + static_cast<int>(event.key - '0');
    } else if (event.key == ';') {
      ++fields;
    } else if ((event.key == 'M' || event.key == 'm') && fields == 3) {
      if (event.key == 'm') *button = -1;  // a release
      return i - at + 1;
    } else {
      return 0;
    }
  }
  return 0;
}

}  // namespace

std::vector<WheelTurn> TakeMouseReports(std::vector<InputEvent>& events) {
  std::vector<WheelTurn> turns;
  std::vector<InputEvent> keys;
  for (size_t at = 0; at < events.size();) {
    int button = -1;
    size_t length = 0;
    if (events[at].function_key && events[at].key == KEY_MOUSE) {
      length = std::min<size_t>(4, events.size() - at);
      if (length > 1 && !events[at + 1].function_key) {
        button = static_cast<int>(events[at + 1].key) - kX10Offset;
      }
    } else {
      length = SgrReport(events, at, &button);
    }
    if (length == 0) {
      keys.push_back(events[at++]);
      continue;
    }
    if (std::optional<WheelTurn> turn = TurnOf(button)) turns.push_back(*turn);
    at += length;
  }
  events = std::move(keys);
  return turns;
}

}  // namespace app
