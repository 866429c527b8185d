// Mouse reports at the start of the terminal's input: wheel turns in either encoding, other
// reports whole but no turn, the start of a report told from what is none.
#include "app/terminal/terminal_mouse.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

// An X10 report: ESC [ M and the button, column and row plus 32.
std::string X10(int button) {
  return std::string("\033[M") + static_cast<char>(32 + button) + "*%";
}
std::string Sgr(int button, char final = 'M') {
  return "\033[<" + std::to_string(button) + ";12;7" + final;
}

TEST(TerminalMouseTest, WheelTurnsInBothEncodings) {
  struct Case {
    int button;
    std::optional<WheelTurn> turn;
  } cases[] = {
      {64, WheelTurn::kUp},   {65, WheelTurn::kDown},   // the wheel
      {68, WheelTurn::kLeft}, {69, WheelTurn::kRight},  // with Shift: sideways
      {66, WheelTurn::kLeft}, {67, WheelTurn::kRight},  // the horizontal wheel
      {80, WheelTurn::kUp},                             // with Ctrl: as without
      {0, std::nullopt},      {2, std::nullopt},        // clicks, releases, motion
      {3, std::nullopt},      {32, std::nullopt},      {96, std::nullopt},
  };
  for (const Case& c : cases) {
    for (const std::string& report : {X10(c.button), Sgr(c.button)}) {
      size_t length = 0;
      std::optional<WheelTurn> turn;
      EXPECT_EQ(MouseScan::kWhole, ScanMouseReport(report + "q", &length, &turn)) << c.button;
      EXPECT_EQ(report.size(), length) << c.button;
      EXPECT_EQ(c.turn, turn) << c.button;
    }
  }
  // A release, and a button number far too large for any mouse: reports, but no turns.
  for (const std::string& report : {Sgr(64, 'm'), std::string("\033[<9999999999;1;1M")}) {
    size_t length = 0;
    std::optional<WheelTurn> turn = WheelTurn::kUp;
    EXPECT_EQ(MouseScan::kWhole, ScanMouseReport(report, &length, &turn));
    EXPECT_EQ(report.size(), length);
    EXPECT_FALSE(turn.has_value());
  }
}

TEST(TerminalMouseTest, TheStartOfAReportIsToldFromWhatIsNone) {
  struct Case {
    std::string bytes;
    MouseScan scan;
  } cases[] = {
      {"\033[<", MouseScan::kPartial},
      {"\033[<64;1", MouseScan::kPartial},
      {"\033[M", MouseScan::kPartial},
      {"\033[Ma!", MouseScan::kPartial},
      {"\033", MouseScan::kNone},
      {"\033[", MouseScan::kNone},
      {"\033[A", MouseScan::kNone},
      {"\033[<64;1;1X", MouseScan::kNone},
      {"\033[<64;1;1;1M", MouseScan::kNone},
      {"m", MouseScan::kNone},
  };
  for (const Case& c : cases) {
    size_t length = 0;
    std::optional<WheelTurn> turn;
    EXPECT_EQ(c.scan, ScanMouseReport(c.bytes, &length, &turn)) << c.bytes.substr(1);
  }
}

}  // namespace
}  // namespace app
