// The terminal display's ways out and waits: a terminal that goes away without a hang-up
// signal, the window size asked for and put back on every way out, a storm of signals, and
// a prompt that sleeps. On a pty of the test's own, or in tmux.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_session.h"
#include "support/small_tree.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace {

using testing_support::CaptureLine;
using testing_support::MakeSmallTree;
using testing_support::PtySession;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::Tmux;

// How many times the process has gone to sleep of its own accord so far.
long VoluntarySwitches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}

// A terminal whose master side closes while SIGHUP is blocked gives the program only the end
// of its input: the run ends as a hang-up does, instead of spinning at the prompt.
TEST(TerminalSignalsTest, TerminalGoneWithoutAHangUpEndsTheRunAs129) {
  TempDir dir;
  PtySession pty({DIRSURVEY_BINARY, "--adapter", "cga", dir.path().string()},
                 {"TERM=xterm-256color"}, 25, 80, /*block_hangup=*/true);
  ASSERT_TRUE(pty.WaitForOutput("THIS PROGRAM")) << pty.output();
  pty.CloseTerminal();
  EXPECT_EQ(129, pty.Wait());
}

// The window is only ever asked to grow, to the screen's size in each dimension and never
// below its own, and its size is put back however the run ends.
TEST(TerminalSignalsTest, WindowIsAskedOnlyToGrowAndItsSizeComesBackOnEveryWayOut) {
  struct Case {
    int rows, columns;
    const char* way_out;  // typed, or a signal's name
    int status;
    std::string request, restore;
  } cases[] = {
      {30, 120, "q", 0, "\033[8;50;120t", "\033[8;30;120t"},
      {60, 60, "q", 0, "\033[8;60;80t", "\033[8;60;60t"},
      {30, 120, "\x03", 130, "\033[8;50;120t", "\033[8;30;120t"},
      {30, 120, "TERM", 143, "\033[8;50;120t", "\033[8;30;120t"},
      {30, 120, "HUP", 129, "\033[8;50;120t", "\033[8;30;120t"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    PtySession pty({DIRSURVEY_BINARY, MakeSmallTree(dir)}, {"TERM=xterm-256color"}, c.rows,
                   c.columns);
    ASSERT_TRUE(pty.WaitForOutput("(done)")) << pty.output();
    std::string way_out = c.way_out;
    if (way_out == "TERM" || way_out == "HUP") {
      kill(pty.pid(), way_out == "TERM" ? SIGTERM : SIGHUP);
    } else {
      pty.Type(way_out);
    }
    EXPECT_EQ(c.status, pty.Wait()) << way_out;
    std::vector<std::string> size_requests;
    static const std::regex kSizeRequest("\033\\[8;[0-9]+;[0-9]+t");
    const std::string& out = pty.output();
    for (std::sregex_iterator at(out.begin(), out.end(), kSizeRequest), end; at != end; ++at) {
      size_requests.push_back(at->str());
    }
    EXPECT_EQ((std::vector<std::string>{c.request, c.restore}), size_requests)
        << way_out << " " << c.columns << "x" << c.rows;
  }
}

// Sixty signals while the screen is redrawn: window changes and SIGTERMs mixed. The first
// SIGTERM ends the run; the later ones find the terminal already given back, or give it back
// themselves; the shell gets its screen and modes either way.
TEST(TerminalSignalsTest, SixtySignalsDuringRedrawsLeaveTheTerminalAsItWas) {
  TempDir dir;
  std::string pid_file = (dir.path() / "pid").string();
  Tmux tmux("echo before-the-run; " + ShellQuote(DIRSURVEY_BINARY) + " " +
            ShellQuote(MakeSmallTree(dir)) + " </dev/tty & echo $! >" + ShellQuote(pid_file) +
            "; wait $!; echo status=$?; stty -a; echo stty-done; sleep 60");
  tmux.WaitFor("(done)");
  std::string pid;
  RunCommand("cat " + ShellQuote(pid_file), &pid);
  pid = pid.substr(0, pid.find('\n'));
  ASSERT_FALSE(pid.empty());
  RunCommand("for i in $(seq 30); do kill -WINCH " + pid + "; kill -TERM " + pid +
             "; done 2>/dev/null");
  std::string screen = tmux.WaitFor("stty-done");
  EXPECT_EQ("before-the-run", CaptureLine(screen, 1)) << screen;
  EXPECT_NE(std::string::npos, screen.find("status=143")) << screen;
  EXPECT_NE(std::string::npos, screen.find(" icanon")) << screen;
  EXPECT_NE(std::string::npos, screen.find(" echo ")) << screen;
}

// The handlers of the signals that end a run leave ncurses alone: the terminal is given back
// by the display's loop, or with async-signal-safe calls. A preloaded library watches every
// handler and logs each signal handled and each call into ncurses made inside a handler.
TEST(TerminalSignalsTest, SignalHandlersMakeNoCallIntoTheTerminalLibrary) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    TempDir dir;
    std::string log = (dir.path() / "log").string();
    PtySession pty(
        {DIRSURVEY_BINARY, "--adapter", "cga", dir.path().string()},
        {"TERM=xterm-256color", std::string("LD_PRELOAD=") + SIGNAL_SAFETY_SHIM,
         "SIGNAL_SAFETY_LOG=" + log, "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"},
        25, 80);
    ASSERT_TRUE(pty.WaitForOutput("THIS PROGRAM")) << pty.output();
    kill(pty.pid(), signal_number);
    EXPECT_EQ(128 + signal_number, pty.Wait());
    std::string logged;
    RunCommand("cat " + ShellQuote(log), &logged);
    EXPECT_EQ("signal " + std::to_string(signal_number) + "\n", logged);
  }
}

// A prompt waits in poll(): at most five wake-ups a second, where a busy wait would be dozens.
TEST(TerminalSignalsTest, APromptSleeps) {
  TempDir dir;
  PtySession pty({DIRSURVEY_BINARY, "--adapter", "cga", dir.path().string()},
                 {"TERM=xterm-256color"}, 25, 80);
  ASSERT_TRUE(pty.WaitForOutput("THIS PROGRAM")) << pty.output();
  long before = VoluntarySwitches(pty.pid());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  long after = VoluntarySwitches(pty.pid());
  ASSERT_GE(before, 0);
  EXPECT_LE(after - before, 6);
  pty.Type("x");
  EXPECT_EQ(0, pty.Wait());
}

}  // namespace
