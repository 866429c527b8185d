// The terminal's input decoded: keys as the program's key reads, the display's own keys and
// the wheel as view moves, and no byte of an escape sequence or a mouse report as a key.
#include "app/terminal/terminal_input.h"

#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>
#include <vector>

namespace app {
namespace {

std::string Ext(char scan) {
  return std::string(1, '\0') + scan;
}

InputEvent K(const std::string& read) {
  return {InputEvent::Kind::kKey, read};
}
InputEvent V(ViewMove move) {
  return {InputEvent::Kind::kView, "", move};
}

// What the bytes make, taken in the pieces given, with a flush at the end.
std::vector<InputEvent> Decode(const std::vector<std::string>& pieces,
                               const std::map<std::string, std::string>& described = {}) {
  TerminalInput input(described);
  std::vector<InputEvent> events;
  for (const std::string& piece : pieces) input.Take(piece, &events);
  input.Flush(&events);
  EXPECT_FALSE(input.holding());
  return events;
}

class TerminalInputTest : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_CTYPE, "C.UTF-8"); }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(TerminalInputTest, KeysOfTheCommonTerminals) {
  struct Case {
    std::string bytes;
    std::vector<InputEvent> events;
  } cases[] = {
      {"q", {K("q")}},
      {"\r", {K("\r")}},
      {"\n", {K("\r")}},
      {"\x7f", {K("\b")}},
      {"\b", {K("\b")}},
      {"\t", {K("\t")}},
      {std::string(1, '\0'), {K(Ext(0x03))}},  // Ctrl-@ as a PC types it
      {"\x01", {K("\x01")}},
      {"\033[A", {K(Ext(0x48))}},
      {"\033OA", {K(Ext(0x48))}},  // the cursor keys' application mode
      {"\033[B", {K(Ext(0x50))}},
      {"\033[D", {K(Ext(0x4B))}},
      {"\033[C", {K(Ext(0x4D))}},
      {"\033[H", {K(Ext(0x47))}},
      {"\033[1~", {K(Ext(0x47))}},
      {"\033[F", {K(Ext(0x4F))}},
      {"\033[4~", {K(Ext(0x4F))}},
      {"\033[5~", {K(Ext(0x49))}},
      {"\033[6~", {K(Ext(0x51))}},
      {"\033[2~", {K(Ext(0x52))}},
      {"\033[3~", {K(Ext(0x53))}},
      {"\033OP", {K(Ext(0x3B))}},
      {"\033[11~", {K(Ext(0x3B))}},
      {"\033[[A", {K(Ext(0x3B))}},  // the Linux console
      {"\033[[E", {K(Ext(0x3F))}},
      {"\033[21~", {K(Ext(0x44))}},    // F10
      {"\033OM", {K("\r")}},           // the keypad's Enter
      {"\033", {K("\033")}},           // a lone Esc, once its delay is over
      {"\033x", {K("\033"), K("x")}},  // Alt and a key
      {"\033\033[A", {K("\033"), K(Ext(0x48))}},
      {"\033[", {K("\033"), K("[")}},
      {"\033O", {K("\033"), K("O")}},
      {"\xc3\xa9", {K("\x82")}},      // é in code page 437
      {"\xe2\x98\xba", {K("\x01")}},  // U+263A, the face of 01h
      {"\xe4\xb8\xad", {}},           // no code page 437 character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.events, Decode({c.bytes})) << testing::PrintToString(c.bytes);
  }
}

TEST_F(TerminalInputTest, DisplayKeysMoveTheViewAndReachNoProgram) {
  struct Case {
    std::string bytes;
    ViewMove move;
  } cases[] = {
      {"\033[1;2A", ViewMove::kRowUp},
      {"\033[1;2B", ViewMove::kRowDown},
      {"\033[1;2D", ViewMove::kColumnsLeft},
      {"\033[1;2C", ViewMove::kColumnsRight},
      {"\033[a", ViewMove::kRowUp},
      {"\033[5;2~", ViewMove::kPageUp},
      {"\033[6;2~", ViewMove::kPageDown},
      {"\033[23~", ViewMove::kPageUp},
      {"\033[24~", ViewMove::kPageDown},
      {"\033[<64;10;10M", ViewMove::kWheelUp},
      {"\033[<65;10;10M", ViewMove::kWheelDown},
      {"\033[M`!!", ViewMove::kWheelUp},
      {"\033[Ma!!", ViewMove::kWheelDown},
      {"\033[Md!!", ViewMove::kWheelLeft},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::vector<InputEvent>{V(c.move)}, Decode({c.bytes}))
        << testing::PrintToString(c.bytes);
  }
}

// The terminal's description wins over the common forms: here F1 sends what elsewhere is a
// mouse report's start, and Shift+Up a sequence of its own.
TEST_F(TerminalInputTest, TheTerminalsOwnSequencesComeFirst) {
  std::map<std::string, std::string> described = {{"kf1", "\033[M"}, {"kri", "\033[99~"}};
  EXPECT_EQ((std::vector<InputEvent>{K(Ext(0x3B)), K("q")}), Decode({"\033[Mq"}, described));
  EXPECT_EQ(std::vector<InputEvent>{V(ViewMove::kRowUp)}, Decode({"\033[99~"}, described));
  EXPECT_EQ(std::vector<InputEvent>{K(Ext(0x48))}, Decode({"\033[A"}, described));
}

// A click, a release, motion, an unknown sequence (Ctrl+Up, F13, Shift+Tab) make no key at
// all, in any pieces; the keys around them stay as they came. So does one cut off.
TEST_F(TerminalInputTest, ReportsAndUnknownSequencesAreNeverKeys) {
  for (const std::string bytes :
       {"\033[<0;10;10M\033[<0;10;10m", "\033[<35;12;7M", "\033[M #!", "\033[M@#!", "\033[1;5A",
        "\033[25~", "\033[Z", "\033[<64;1;1X", "\033[<1;2;3;4;5M"}) {
    EXPECT_EQ(std::vector<InputEvent>{}, Decode({bytes})) << testing::PrintToString(bytes);
    std::vector<std::string> pieces;
    for (char c : bytes) pieces.emplace_back(1, c);
    EXPECT_EQ(std::vector<InputEvent>{}, Decode(pieces)) << testing::PrintToString(bytes);
    EXPECT_EQ((std::vector<InputEvent>{K("m"), K("q")}), Decode({"m" + bytes, "q"}))
        << testing::PrintToString(bytes);
  }
  for (const std::string cut_off : {"\033[<64;1", "\033[<", "\033[1;2", "\033[M!"}) {
    EXPECT_EQ(std::vector<InputEvent>{K("m")}, Decode({"m" + cut_off}))
        << testing::PrintToString(cut_off);
  }
  // A report broken off by the next one: the broken part is dropped, the next one read.
  EXPECT_EQ(std::vector<InputEvent>{V(ViewMove::kWheelUp)}, Decode({"\033[<64;1\033[<64;10;10M"}));
}

// Bytes that make no character wait for the rest or are dropped; they never end the input.
TEST_F(TerminalInputTest, BytesThatMakeNoCharacterAreDropped) {
  EXPECT_EQ(std::vector<InputEvent>{}, Decode({"\xff", "\xff", "\xff"}));
  EXPECT_EQ(std::vector<InputEvent>{}, Decode({"\xec", "\xec", "\xec"}));
  EXPECT_EQ((std::vector<InputEvent>{K("\x82"), K("q")}), Decode({"\xc3", "\xa9", "\xffq"}));
  EXPECT_EQ(std::vector<InputEvent>{K("q")}, Decode({"\xe2\x82", "q"}));  // cut off, then q
  TerminalInput input({});
  std::vector<InputEvent> events;
  input.Take("\xe2", &events);
  input.Take("\x82", &events);
  EXPECT_TRUE(input.holding());
  input.Take("\xac", &events);  // a euro sign, which code page 437 lacks
  EXPECT_FALSE(input.holding());
  EXPECT_TRUE(events.empty());
}

TEST_F(TerminalInputTest, CtrlCInterrupts) {
  EXPECT_EQ((std::vector<InputEvent>{K("m"), {InputEvent::Kind::kInterrupt, ""}}),
            Decode({"m\x03"}));
}

}  // namespace
}  // namespace app
