// The terminal display in windows of every size (tmux): centred when larger than the screen,
// a viewport with a bar when smaller, scrolled by the mouse wheel and moved onto the prompt
// when the program waits for a key, whole again when the window grows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
  EXPECT_EQ(" Rows 28-50 of 50 - mouse wheel, Shift+arrows, Shift+PgUp/PgDn, F11/F12 scroll",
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

// Under each common terminal type, mouse reports in either encoding are read whole and never
// reach the program as keys (a click's release once turned the page with its final "m", and
// rang the bell); the wheel and the display's keys scroll; the bar names what this terminal
// has (no wheel on a vt100, which reports no mouse); and the terminal is given back.
TEST(TerminalSizeTest, EveryTerminalTypeTakesMouseReportsWholeAndNamesItsScrollKeys) {
  const std::string all =
      " Rows 28-50 of 50 - mouse wheel, Shift+arrows, Shift+PgUp/PgDn, F11/F12 scroll";
  const std::string wheel_and_f11 =
      " Rows 28-50 of 50 - mouse wheel, F11/F12 scroll; 80x50 shows all";
  struct Case {
    std::string term, bar;
  } cases[] = {
      {"xterm-256color", all},
      {"xterm", all},
      {"screen-256color", wheel_and_f11},
      {"tmux-256color", all},
      {"linux", wheel_and_f11},
      {"vt100", " Rows 28-50 of 50; 80x50 shows all"},
  };
  // One terminal for each case, side by side, each step taken in all of them.
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::unique_ptr<Tmux>> terminals;
  for (const Case& c : cases) {
    dirs.push_back(std::make_unique<TempDir>());
    terminals.push_back(std::make_unique<Tmux>(Survey(*dirs.back()), 80, 24, c.term));
  }
  auto each = [&](const std::function<void(const Case&, Tmux&)>& step) {
    for (size_t i = 0; i < terminals.size(); ++i) {
      SCOPED_TRACE(cases[i].term);
      step(cases[i], *terminals[i]);
    }
  };
  each([](const Case& c, Tmux& tmux) {
    EXPECT_EQ(c.bar, CaptureLine(tmux.WaitFor("Rows 28-50"), 24));
  });
  // A press and a release in each encoding, motion, a wheel turn up: three rows up.
  each([](const Case&, Tmux& tmux) {
    tmux.Bytes("\033[<0;10;10M\033[<0;10;10m\033[M !!\033[M#!!\033[<35;11;10M" + SgrWheel(64));
  });
  each([](const Case&, Tmux& tmux) {
    EXPECT_NE(std::string::npos, CaptureLine(tmux.WaitFor("Rows 25-47"), 24).find("Rows 25-47"));
  });
  // The display's keys: F11 a view's height up, Shift+Down a row down.
  each([](const Case&, Tmux& tmux) { tmux.Keys("F11"); });
  each([](const Case&, Tmux& tmux) {
    EXPECT_NE(std::string::npos, CaptureLine(tmux.WaitFor("Rows 2-24"), 24).find("Rows 2-24"));
  });
  each([](const Case&, Tmux& tmux) { tmux.Keys("S-Down"); });
  each([](const Case&, Tmux& tmux) {
    EXPECT_NE(std::string::npos, CaptureLine(tmux.WaitFor("Rows 3-25"), 24).find("Rows 3-25"));
  });
  each([](const Case&, Tmux& tmux) { tmux.Keys("q"); });
  for (size_t i = 0; i < terminals.size(); ++i) {
    SCOPED_TRACE(cases[i].term);
    EXPECT_NE(std::string::npos, terminals[i]->WaitFor("status=").find("status=0"));
    // The terminal as the shell had it: main screen, no mouse reporting, keypad, cursor shown.
    EXPECT_EQ("0 0 0 0 0 1", terminals[i]->Modes());
    // The program was handed one key, the q, and rang no bell.
    std::vector<testing_support::Snapshot> shots =
        testing_support::ReadSnapshots((dirs[i]->path() / "snaps").string());
    ASSERT_EQ(2u, shots.size());
    EXPECT_EQ(0, shots[0].bells + shots[1].bells);
  }
}

// When the program waits for a key, what it wrote last is in view: the prompt box after `m`
// (though the box is written again as it was, and the table above it changed), and again in
// a window made smaller while it waits.
TEST(TerminalSizeTest, ThePromptIsInViewAfterEachKeyAndAfterAResize) {
  TempDir dir;
  for (int d = 1; d <= 45; ++d) dir.Folder("tree/D" + std::to_string(d));
  std::string command = ShellQuote(DIRSURVEY_BINARY) + " " +
                        ShellQuote((dir.path() / "tree").string()) + "; echo status=$?; sleep 60";
  Tmux tmux(command, 80, 24);
  std::string screen = tmux.WaitFor("Rows 28-50");
  EXPECT_NE(std::string::npos, CaptureLine(screen, 21).find("m=more  or   q=quit")) << screen;
  tmux.Keys("F11");
  tmux.WaitFor("Rows 5-27");
  tmux.Keys("m");  // page 2: the table changes, the prompt box is written again as it was
  screen = tmux.WaitFor("Rows 27-49");
  EXPECT_NE(std::string::npos, CaptureLine(screen, 22).find("m=more  or   q=quit")) << screen;
  EXPECT_NE(std::string::npos, CaptureLine(screen, 24).find("Rows 27-49")) << screen;

  tmux.Resize(80, 50);
  screen = tmux.WaitForLine(48, "m=more");
  EXPECT_EQ(std::string::npos, screen.find("Rows ")) << screen;
  tmux.Resize(80, 24);  // while it waits: the prompt, not the top of the screen
  screen = tmux.WaitFor("Rows 27-49");
  EXPECT_NE(std::string::npos, CaptureLine(screen, 22).find("m=more  or   q=quit")) << screen;
  tmux.Keys("q");
  EXPECT_NE(std::string::npos, tmux.WaitFor("status=").find("status=0"));
}

TEST(TerminalSizeTest, NarrowWindowScrollsSidewaysWithShiftAndTheHorizontalWheel) {
  TempDir dir;
  Tmux tmux(Survey(dir), 60, 24);
  std::string screen = tmux.WaitFor("Rows 28-50");
  EXPECT_EQ(" Rows 28-50/50, columns 1-60/80 - wheel, Shift+arrows", CaptureLine(screen, 24));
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
  EXPECT_EQ(" Rows 1-19/25, columns 1-60/80 - wheel, Shift+arrows", CaptureLine(screen, 20));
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
