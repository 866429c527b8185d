// The mouse reports among the terminal's input: wheel turns taken out in either encoding,
// other reports dropped, and the keys around them left as they came.
#include "app/terminal/terminal_mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

namespace app {
namespace {

std::vector<InputEvent> Characters(const std::string& text) {
  std::vector<InputEvent> events;
  for (char c : text) events.push_back({false, static_cast<unsigned char>(c)});
  return events;
}

// An X10 report as ncurses hands it over: KEY_MOUSE, then the three bytes.
std::vector<InputEvent> X10(int button) {
  std::vector<InputEvent> events = {{true, KEY_MOUSE}};
  for (int value : {button, 10, 5}) events.push_back({false, static_cast<uint32_t>(32 + value)});
  return events;
}

std::vector<InputEvent> Sgr(int button, char final = 'M') {
  return Characters("\033[<" + std::to_string(button) + ";12;7" + final);
}

TEST(TerminalMouseTest, WheelTurnsInBothEncodings) {
  struct Case {
    int button;
    std::vector<WheelTurn> turns;
  } cases[] = {
      {64, {WheelTurn::kUp}},
      {65, {WheelTurn::kDown}},  // the wheel
      {68, {WheelTurn::kLeft}},
      {69, {WheelTurn::kRight}},  // with Shift: sideways
      {66, {WheelTurn::kLeft}},
      {67, {WheelTurn::kRight}},  // the horizontal wheel
      {80, {WheelTurn::kUp}},     // with Ctrl: as without
      {0, {}},
      {2, {}},
      {3, {}},
      {32, {}},
      {96, {}},  // clicks, releases, motion
  };
  for (const Case& c : cases) {
    for (std::vector<InputEvent> events : {X10(c.button), Sgr(c.button)}) {
      EXPECT_EQ(c.turns, TakeMouseReports(events)) << c.button;
      EXPECT_TRUE(events.empty()) << c.button;
    }
  }
  // A release, and a button number far too large for any mouse: reports, but no turns.
  for (std::vector<InputEvent> events : {Sgr(64, 'm'), Characters("\033[<9999999999999999;1;1M")}) {
    EXPECT_TRUE(TakeMouseReports(events).empty());
    EXPECT_TRUE(events.empty());
  }
}

TEST(TerminalMouseTest, KeysAroundReportsStayInOrder) {
  std::vector<InputEvent> events = Characters("m");
  for (const auto& part : {Sgr(65), Characters("\033"), X10(64), Characters("q")}) {
    events.insert(events.end(), part.begin(), part.end());
  }
  events.push_back({true, KEY_UP});
  EXPECT_EQ((std::vector<WheelTurn>{WheelTurn::kDown, WheelTurn::kUp}), TakeMouseReports(events));
  std::vector<InputEvent> keys = Characters("m\033q");
  keys.push_back({true, KEY_UP});
  EXPECT_EQ(keys, events);
}

// What only looks like the start of a report is the keyboard's: a lone Esc, Esc [, a cut-off
// report, a report with a stray character.
TEST(TerminalMouseTest, ThingsThatAreNoReportsStayKeys) {
  for (std::string text : {"\033", "\033[", "\033[<", "\033[<64;1", "\033[<64;1;1X",
                           "\033[<64;1;1;1;1;1;1;1;1;1;1;1;1;1M", "\033[A"}) {
    std::vector<InputEvent> events = Characters(text);
    EXPECT_TRUE(TakeMouseReports(events).empty()) << text.substr(1);
    EXPECT_EQ(Characters(text), events) << text.substr(1);
  }
}

}  // namespace
}  // namespace app
