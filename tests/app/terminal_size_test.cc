// The terminal display in windows of every size (tmux): centred when larger than the screen,
// a viewport with a bar when smaller, scrolled by the mouse wheel and moved onto the prompt
// when the program waits for a key, whole again when the window grows.
#include <gtest/gtest.h>

#include <string>

#include "support/headless_run.h"
#include "support/small_tree.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace {

using testing_support::CaptureLine;
using testing_support::MakeSmallTree;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::Tmux;

const std::string kBlocks80 = [] {
  std::string row;
  for (int i = 0; i < 80; ++i) row += "\u2588";
  return row;
}();

// A small tree, and the command that surveys it, writing snapshots, then says its status.
std::string Survey(TempDir& dir) {
  return ShellQuote(DIRSURVEY_BINARY) + " --snapshots " +
         ShellQuote((dir.path() / "snaps").string()) + " " + ShellQuote(MakeSmallTree(dir)) +
         "; echo status=$?; sleep 60";
}

// Mouse reports as a terminal sends them: X10 bytes or the SGR form.
std::string X10Wheel(int button) {
  return std::string("\033[M") + static_cast<char>(32 + button) + "!!";
}
std::string SgrWheel(int button) {
  return "\033[<" + std::to_string(button) + ";10;10M";
}

TEST(TerminalSizeTest, SmallWindowFollowsThePromptAndScrollsWithTheWheel) {
  TempDir dir;
  Tmux tmux(Survey(dir), 80, 24);
  // At the first key read the viewport has moved down onto the prompt box.
  std::string screen = tmux.WaitFor("Rows 28-50");
  EXPECT_EQ(" Rows 28-50 of 50, columns 1-80 of 80 - mouse wheel scrolls; 80x50 shows all",
            CaptureLine(screen, 24));
  EXPECT_NE(std::string::npos, CaptureLine(screen, 21).find("(done)  or   q=quit")) << screen;

  tmux.Bytes(X10Wheel(64));  // up three rows
  screen = tmux.WaitFor("Rows 25-47");
  EXPECT_NE(std::string::npos, CaptureLine(screen, 24).find("Rows 25-47 of 50")) << screen;
  EXPECT_EQ(0u, CaptureLine(screen, 23).find("\u2588\u2588\u2588╔════")) << screen;
  tmux.Bytes(SgrWheel(64) + SgrWheel(64));
  screen = tmux.WaitFor("Rows 19-41");
  EXPECT_NE(std::string::npos, CaptureLine(screen, 24).find("Rows 19-41 of 50")) << screen;

  // The wheel is the display's: the program saw one key, the q.
  tmux.Keys("q");
  EXPECT_NE(std::string::npos, tmux.WaitFor("status=").find("status=0"));
  EXPECT_EQ(2u, testing_support::ReadSnapshots((dir.path() / "snaps").string()).size());
}

TEST(TerminalSizeTest, NarrowWindowScrollsSidewaysWithShiftAndTheHorizontalWheel) {
  TempDir dir;
  Tmux tmux(Survey(dir), 60, 24);
  std::string screen = tmux.WaitFor("Rows 28-50");
  EXPECT_EQ(" Rows 28-50/50, columns 1-60/80 - wheel, Shift+wheel", CaptureLine(screen, 24));
  tmux.Bytes(X10Wheel(69));  // Shift and the wheel down: right
  screen = tmux.WaitFor("columns 9-68");
  EXPECT_EQ(0u, CaptureLine(screen, 21).find("═══►     (done)")) << screen;
  tmux.Bytes(SgrWheel(67) + SgrWheel(67));  // the horizontal wheel: right twice, to the edge
  screen = tmux.WaitFor("columns 21-80");
  tmux.Bytes(SgrWheel(66));
  screen = tmux.WaitFor("columns 13-72");
  EXPECT_NE(std::string::npos, screen.find("columns 13-72/80")) << screen;
}

TEST(TerminalSizeTest, TopLeftAtFirstAndWholeOnceTheWindowIsLargeEnough) {
  TempDir dir;
  // The refusal screen has 25 rows; its message (row 10) is in view, so nothing moves.
  Tmux tmux(ShellQuote(DIRSURVEY_BINARY) + " --adapter cga " + ShellQuote(dir.path().string()) +
                "; sleep 60",
            60, 20);
  // The bar comes with the first frame, the message once the program has written it.
  std::string screen = tmux.WaitUntil([](const std::string& capture) {
    return CaptureLine(capture, 20).find("Rows") != std::string::npos &&
           CaptureLine(capture, 10).find("!!!!") != std::string::npos;
  });
  EXPECT_EQ(std::string(11, ' ') + "THIS PROGRAM REQUIRES A VGA CARD !!!!",
            CaptureLine(screen, 10));
  EXPECT_EQ(" Rows 1-19/25, columns 1-60/80 - wheel, Shift+wheel", CaptureLine(screen, 20));
  tmux.Resize(80, 25);
  screen = tmux.WaitUntil([](const std::string& capture) {
    return capture.find("Rows ") == std::string::npos &&
           CaptureLine(capture, 10).find("!!!!") != std::string::npos;
  });
  EXPECT_EQ(std::string(11, ' ') + "THIS PROGRAM REQUIRES A VGA CARD !!!!",
            CaptureLine(screen, 10));
  EXPECT_EQ(std::string::npos, screen.find("Rows ")) << screen;
}

TEST(TerminalSizeTest, ResizedTo80x50TheListingIsWhole) {
  TempDir dir;
  Tmux tmux(Survey(dir), 80, 24);
  tmux.WaitFor("Rows 28-50");
  tmux.Resize(80, 50);
  std::string screen = tmux.WaitForLine(48, "(done)");
  EXPECT_EQ(kBlocks80, CaptureLine(screen, 1)) << screen;
  EXPECT_NE(std::string::npos, CaptureLine(screen, 3).find("DIRECTORY")) << screen;
  EXPECT_NE(std::string::npos, CaptureLine(screen, 48).find("(done)")) << screen;
  EXPECT_EQ(std::string::npos, screen.find("Rows ")) << screen;
}

TEST(TerminalSizeTest, LargeWindowShowsTheScreenCentred) {
  TempDir dir;
  Tmux tmux(Survey(dir), 120, 60);
  // Down to the last row of the listing, not the please-wait screen before it.
  std::string screen = tmux.WaitUntil([](const std::string& capture) {
    return CaptureLine(capture, 53).find("(done)") != std::string::npos &&
           CaptureLine(capture, 55).find(kBlocks80) != std::string::npos;
  });
  for (int line = 1; line <= 5; ++line) EXPECT_EQ("", CaptureLine(screen, line)) << line;
  EXPECT_EQ(std::string(20, ' ') + kBlocks80, CaptureLine(screen, 6));
  EXPECT_EQ(0u,
            CaptureLine(screen, 8).find(std::string(20, ' ') + "\u2588\u2588\u2588    DIRECTORY"))
      << screen;
  EXPECT_NE(std::string::npos, CaptureLine(screen, 53).find("(done)")) << screen;
  EXPECT_EQ(std::string(20, ' ') + kBlocks80, CaptureLine(screen, 55));
  EXPECT_EQ("", CaptureLine(screen, 56));
}

}  // namespace
