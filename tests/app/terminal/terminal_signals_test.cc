// The terminal display's ways out and waits: a terminal that goes away without a hang-up
// signal, the window size asked for and put back on every way out, a storm of signals, and
// a prompt that sleeps. On a pty of the test's own, or in tmux.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/headless_run.h"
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

// A program started in the background of a shell in tmux, surveying a small tree at 80x24 (so
// that mouse reporting is on), its pid at hand; the shell says its status and the terminal's
// modes once it has ended.
struct BackgroundRun {
  TempDir dir;
  std::unique_ptr<Tmux> tmux;
  std::string pid;
  explicit BackgroundRun(const std::string& term) {
    std::string pid_file = (dir.path() / "pid").string();
    tmux = std::make_unique<Tmux>(
        "echo before-the-run; " + ShellQuote(DIRSURVEY_BINARY) + " " +
            ShellQuote(MakeSmallTree(dir)) + " </dev/tty & echo $! >" + ShellQuote(pid_file) +
            "; wait $!; echo status=$?; stty -a; echo stty-done; sleep 60",
        80, 24, term);
    tmux->WaitFor("Rows 28-50");
    RunCommand("cat " + ShellQuote(pid_file), &pid);
    pid = pid.substr(0, pid.find('\n'));
  }
};

constexpr char kProgramModes[] = "1 1 1 1 1 0";  // alternate screen, mouse, keypad, no cursor
constexpr char kShellModes[] = "0 0 0 0 0 1";

// Every signal whose default ends the process, besides the four of TerminalTest: the run ends
// with 128 + n, and the shell has its screen, its modes (cooked, with echo), no mouse
// reporting, its keypad and cursor back. SIGPIPE and SIGXFSZ sent from outside are among
// them; only the process's own writes make them write errors instead. The runs take the
// common terminal types in turn, since what sets a terminal up and what undoes it come from
// its description (no alternate screen on the Linux console or a vt100, where the program's
// last screen stays above the shell's lines; no mouse and no cursor hiding on a vt100).
TEST(TerminalSignalsTest, EverySignalThatEndsTheProcessGivesTheTerminalBack) {
  const int signals[] = {SIGUSR1, SIGUSR2, SIGALRM,   SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU,
                         SIGXFSZ, SIGPWR,  SIGSTKFLT, SIGIO,   SIGRTMIN,  SIGRTMAX};
  struct Term {
    const char* name;
    const char* program_modes;  // as the display sets them up
  } terms[] = {{"xterm-256color", kProgramModes},  {"xterm", kProgramModes},
               {"screen-256color", kProgramModes}, {"tmux-256color", kProgramModes},
               {"linux", "0 1 1 0 0 0"},           {"vt100", "0 0 0 1 1 1"}};
  auto term_of = [&terms](size_t i) { return terms[i % std::size(terms)]; };
  std::vector<std::unique_ptr<BackgroundRun>> runs;
  for (size_t i = 0; i < std::size(signals); ++i) {
    runs.push_back(std::make_unique<BackgroundRun>(term_of(i).name));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    ASSERT_FALSE(runs[i]->pid.empty());
    EXPECT_EQ(term_of(i).program_modes, runs[i]->tmux->Modes()) << term_of(i).name;
    RunCommand("kill -" + std::to_string(signals[i]) + " " + runs[i]->pid);
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(std::string(strsignal(signals[i])) + " under " + term_of(i).name);
    std::string screen = runs[i]->tmux->WaitFor("stty-done");
    // The shell's own screen, where the terminal has a second one to leave the program's on.
    if (term_of(i).program_modes[0] == '1') {
      EXPECT_EQ("before-the-run", CaptureLine(screen, 1)) << screen;
    }
    EXPECT_NE(std::string::npos, screen.find("status=" + std::to_string(128 + signals[i])))
        << screen;
    EXPECT_NE(std::string::npos, screen.find(" icanon")) << screen;
    EXPECT_NE(std::string::npos, screen.find(" echo ")) << screen;
    EXPECT_EQ(kShellModes, runs[i]->tmux->Modes());
  }
}

// The children of process `pid`, from /proc.
std::string ChildOf(const std::string& pid) {
  std::string children;
  RunCommand("cat /proc/" + pid + "/task/" + pid + "/children", &children);
  return children.substr(0, children.find(' '));
}

// Ctrl-Z is a key (the terminal is raw), but a stop from outside gives the shell its terminal
// while the process is stopped; `fg` goes on, and the display sets it up again and redraws it
// all. A SIGSTOP, which no handler sees, leaves the terminal as it is while stopped, but the
// shell writes over the screen and, as an interactive shell does, puts its own modes back
// (stty sane here): going on sets up and redraws just the same. (A shell with job control,
// whose stopped job is not orphaned.)
TEST(TerminalSignalsTest, AStopGivesTheTerminalBackAndGoingOnRedrawsIt) {
  for (const char* stop : {"TSTP", "STOP"}) {
    SCOPED_TRACE(stop);
    bool seen = std::string(stop) == "TSTP";
    TempDir dir;
    Tmux tmux("exec bash -c " +
                  ShellQuote("set -m; echo before-the-run; " + ShellQuote(DIRSURVEY_BINARY) + " " +
                             ShellQuote(MakeSmallTree(dir)) +
                             "; echo stopped; stty sane; read line; fg; echo status=$?; sleep 60"),
              80, 24, "xterm-256color");
    tmux.WaitFor("Rows 28-50");
    EXPECT_EQ(kProgramModes, tmux.Modes());
    std::string pid = ChildOf(tmux.PanePid());
    ASSERT_FALSE(pid.empty());
    RunCommand(std::string("kill -") + stop + " " + pid);
    std::string screen = tmux.WaitFor("stopped");
    if (seen) {
      EXPECT_EQ(kShellModes, tmux.Modes());
      EXPECT_EQ("before-the-run", CaptureLine(screen, 1)) << screen;
    }

    tmux.Keys("Enter");  // the shell's fg
    screen = tmux.WaitUntil([&tmux](const std::string& capture) {
      return CaptureLine(capture, 21).find("(done)") != std::string::npos &&
             capture.find("stopped") == std::string::npos && tmux.Modes() == kProgramModes;
    });
    EXPECT_EQ(kProgramModes, tmux.Modes());
    EXPECT_NE(std::string::npos, CaptureLine(screen, 24).find("Rows 28-50")) << screen;
    EXPECT_EQ(std::string::npos, screen.find("before-the-run")) << screen;
    EXPECT_EQ(std::string::npos, screen.find("stopped")) << screen;
    std::string modes;
    RunCommand("stty -a -F " + ShellQuote(tmux.Device()), &modes);
    EXPECT_NE(std::string::npos, modes.find(" -icanon")) << modes;
    EXPECT_NE(std::string::npos, modes.find(" -echo ")) << modes;
    tmux.Bytes("\x1a");  // Ctrl-Z from the keyboard: a key for the program, which rings
    tmux.Keys("q");
    screen = tmux.WaitFor("status=");
    EXPECT_NE(std::string::npos, screen.find("status=0")) << screen;
    EXPECT_EQ(kShellModes, tmux.Modes());
  }
}

// Bytes that the terminal sends but that make no key (a byte that is no UTF-8, a UTF-8 lead
// byte that never gets its tail, a character written in pieces) are no sign that the terminal
// has gone: only the end of input, EIO or a hang-up are.
TEST(TerminalSignalsTest, BytesThatMakeNoKeyNeverEndTheRun) {
  for (const std::vector<std::string>& pieces :
       {std::vector<std::string>{"\xff", "\xff", "\xff"},
        std::vector<std::string>{"\xec", "\xec", "\xec"},
        std::vector<std::string>{"\xe2", "\x82", "\xac"}}) {
    TempDir dir;
    std::string snaps = (dir.path() / "snaps").string();
    PtySession pty({DIRSURVEY_BINARY, "--snapshots", snaps, MakeSmallTree(dir)},
                   {"TERM=xterm-256color", "LANG=C.UTF-8"}, 50, 80);
    ASSERT_TRUE(pty.WaitForOutput("(done)")) << pty.output();
    for (const std::string& piece : pieces) {
      pty.Type(piece);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pty.Type("q");
    EXPECT_EQ(0, pty.Wait()) << pty.output();
    EXPECT_EQ(2u, testing_support::ReadSnapshots(snaps).size());
  }
}

// A write past the file size limit (SIGXFSZ) is a write error, not the end of the process: the
// run names the file on standard error, ends with status 2 (in the terminal once the screen is
// back and q pressed), and leaves no temporary file behind.
TEST(TerminalSignalsTest, AFileSizeLimitIsAWriteErrorAndLeavesNoTemporary) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "headless");
    TempDir dir;
    std::filesystem::path snaps = dir.path() / "snaps", errors = dir.path() / "errors";
    std::string run = "ulimit -f 8; " + ShellQuote(DIRSURVEY_BINARY) +
                      (terminal ? "" : " --headless --keys q") + " --snapshots " +
                      ShellQuote(snaps.string()) + " " + ShellQuote(MakeSmallTree(dir)) + " 2>" +
                      ShellQuote(errors.string());
    int status = -1;
    if (terminal) {
      Tmux tmux("exec bash -c " + ShellQuote(run + "; echo status=$?; sleep 60"));
      tmux.WaitFor("(done)");
      tmux.Keys("q");
      std::string screen = tmux.WaitFor("status=");
      status = std::stoi(screen.substr(screen.find("status=") + 7));
    } else {
      status = RunCommand("bash -c " + ShellQuote(run));
    }
    EXPECT_EQ(2, status);
    EXPECT_EQ("dirsurvey: cannot write " + (snaps / "snap-001.txt").string() + ": File too large\n",
              testing_support::ReadFile(errors));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(snaps)) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(std::vector<std::string>{}, left);
  }
}

// So is a write into a pipe that nobody reads any more (SIGPIPE): the report to standard
// output is one line and status 2, not a death by the signal.
TEST(TerminalSignalsTest, AClosedPipeIsAWriteError) {
  TempDir dir;
  std::string errors = (dir.path() / "errors").string();
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  close(fds[0]);  // nobody reads: the first write fails
  int status = RunCommand(ShellQuote(DIRSURVEY_BINARY) + " --headless --keys q --report - " +
                          ShellQuote(MakeSmallTree(dir)) + " >&" + std::to_string(fds[1]) + " 2>" +
                          ShellQuote(errors));
  close(fds[1]);
  EXPECT_EQ(2, status);
  EXPECT_EQ("dirsurvey: cannot write the report to standard output: Broken pipe\n",
            testing_support::ReadFile(errors));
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
