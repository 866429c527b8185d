// The terminal display, driven in a real terminal: tmux on a private server, at the size of
// the screen shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/headless_run.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace {

using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::Tmux;

std::string Binary() {
  return ShellQuote(DIRSURVEY_BINARY);
}

std::string Line(const std::string& screen, int number) {
  return testing_support::CaptureLine(screen, number);
}

TEST(TerminalTest, RefusalBlinksInLightRedAndAKeyGivesTheShellItsScreenBack) {
  TempDir dir;
  Tmux tmux("echo before-the-run; " + Binary() + " --adapter cga " +
                ShellQuote(dir.path().string()) + "; echo status=$?; sleep 60",
            80, 25);
  std::string screen = tmux.WaitFor("THIS PROGRAM REQUIRES A VGA CARD !!!!");
  EXPECT_EQ(std::string(11, ' ') + "THIS PROGRAM REQUIRES A VGA CARD !!!!", Line(screen, 10));
  EXPECT_EQ(std::string::npos, screen.find("before-the-run"));  // the program has the screen

  // Light red FF5555h is entry 203 of the 256-colour palette; bit 7 blinks.
  std::string row = Line(tmux.Capture(true), 10);
  size_t text = row.find("THIS");
  ASSERT_NE(std::string::npos, text) << row;
  std::string codes = row.substr(0, text);
  EXPECT_NE(std::string::npos, codes.find("\033[5m")) << codes;
  EXPECT_NE(std::string::npos, codes.find("38;5;203")) << codes;

  tmux.Keys("x");
  screen = tmux.WaitFor("status=");
  EXPECT_EQ("before-the-run", Line(screen, 1));
  EXPECT_EQ("status=0", Line(screen, 2));
  EXPECT_EQ(std::string::npos, screen.find("THIS PROGRAM"));
}

// On an 8-colour terminal light red is bold red, still blinking.
TEST(TerminalTest, EightColourTerminalShowsTheSameHue) {
  TempDir dir;
  Tmux tmux(Binary() + " --adapter ega " + ShellQuote(dir.path().string()) + "; sleep 60", 80, 25,
            "screen");
  std::string row = Line(tmux.WaitFor("THIS PROGRAM", true), 10);
  std::string codes = row.substr(0, row.find("THIS"));
  EXPECT_NE(std::string::npos, codes.find("31m")) << codes;
  EXPECT_NE(std::string::npos, codes.find("1;5m")) << codes;
  EXPECT_EQ(std::string::npos, codes.find("38;5;")) << codes;
}

// Terminal keys reach the program as one key read each: an arrow or F1 is not three keys, a
// lone Esc arrives after its delay. The listing rings for every key but m and q.
TEST(TerminalTest, EachTerminalKeyIsOneKeyRead) {
  TempDir dir;
  dir.File("tree/A.TXT", 10);
  std::string snaps = (dir.path() / "snaps").string();
  Tmux tmux(Binary() + " --snapshots " + ShellQuote(snaps) + " " +
            ShellQuote((dir.path() / "tree").string()) + "; echo status=$?; sleep 60");
  tmux.WaitFor("DIRECTORY");
  for (const char* key : {"Up", "F1", "PageDown", "Escape", "x", "q"}) {
    tmux.Keys(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // Esc is told apart by time
  }
  EXPECT_NE(std::string::npos, tmux.WaitFor("status=").find("status=0"));
  std::vector<testing_support::Snapshot> shots = testing_support::ReadSnapshots(snaps);
  ASSERT_EQ(7u, shots.size());
  const int bells[] = {0, 1, 1, 1, 1, 1, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(bells[i], shots[i].bells) << i;
  EXPECT_EQ(50, shots[0].height());
  EXPECT_EQ(25, shots[6].height());
}

TEST(TerminalTest, CtrlCEndsTheRunWith130AndRestoresTheTerminal) {
  TempDir dir;
  Tmux tmux("echo before-the-run; " + Binary() + " --adapter mda " +
            ShellQuote(dir.path().string()) +
            "; echo status=$?; stty -a; echo stty-done; sleep 60");
  tmux.WaitFor("THIS PROGRAM REQUIRES");
  tmux.Keys("C-c");
  std::string screen = tmux.WaitFor("stty-done");
  EXPECT_EQ("before-the-run", Line(screen, 1));
  EXPECT_EQ("status=130", Line(screen, 2));
  // The terminal is back in its cooked mode with echo.
  EXPECT_NE(std::string::npos, screen.find(" icanon")) << screen;
  EXPECT_NE(std::string::npos, screen.find(" echo ")) << screen;
}

// SIGTERM, SIGHUP, SIGINT and SIGQUIT give the shell its screen and its terminal modes back,
// and the run ends with the signal's status.
TEST(TerminalTest, SignalsRestoreTheTerminal) {
  for (auto [signal, status] : {std::pair{"TERM", "status=143"}, std::pair{"HUP", "status=129"},
                                std::pair{"INT", "status=130"}, std::pair{"QUIT", "status=131"}}) {
    TempDir dir;
    std::string pid_file = (dir.path() / "pid").string();
    Tmux tmux("echo before-the-run; " + Binary() + " --adapter cga " +
              ShellQuote(dir.path().string()) + " </dev/tty & echo $! >" + ShellQuote(pid_file) +
              "; wait $!; echo status=$?; stty -a; echo stty-done; sleep 60");
    tmux.WaitFor("THIS PROGRAM REQUIRES");
    std::string pid;
    RunCommand("cat " + ShellQuote(pid_file), &pid);
    ASSERT_FALSE(pid.empty());
    RunCommand(std::string("kill -") + signal + " " + pid);
    std::string screen = tmux.WaitFor("stty-done");
    EXPECT_EQ("before-the-run", Line(screen, 1)) << signal;
    EXPECT_NE(std::string::npos, screen.find(status)) << screen;
    EXPECT_NE(std::string::npos, screen.find(" icanon")) << screen;
    EXPECT_NE(std::string::npos, screen.find(" echo ")) << screen;
  }
}

TEST(TerminalTest, WithoutATerminalItSaysToUseHeadless) {
  std::string out;
  int status = RunCommand(Binary() + " . </dev/null 2>&1", &out);
  EXPECT_EQ(2, status);
  EXPECT_EQ(0u, out.rfind("dirsurvey: ", 0)) << out;
  EXPECT_NE(std::string::npos, out.find("--headless")) << out;
  EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << out;
}

}  // namespace
