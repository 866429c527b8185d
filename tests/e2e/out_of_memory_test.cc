// Memory that runs out, for real: runs under a limit on the address space (ulimit -v) from the
// smallest that lets the binary start upwards. Each ends as it should, with the survey whole
// (status 0) or with one line "dirsurvey: out of memory" and status 4, never an abort; in the
// terminal, given back first.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/temp_dir.h"

namespace {

using testing_support::PtySession;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

constexpr char kOutOfMemory[] = "dirsurvey: out of memory\n";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizers' shadow memory needs no limit on it
#else
constexpr bool kSanitized = false;
#endif

// A tree whose listings take some room: a directory of 60,000 long names beside small ones.
std::string MakeLargeTree(TempDir& dir) {
  std::string big = dir.Folder("tree/BIG").string();
  EXPECT_EQ(0,
            RunCommand("cd " + ShellQuote(big) +
                       " && seq 1 60000 | sed 's/^/a-file-name-of-some-length-/' | xargs touch"));
  for (int d = 1; d <= 5; ++d) dir.File("tree/D" + std::to_string(d) + "/F.TXT", 10);
  return (dir.path() / "tree").string();
}

std::string Limited(int limit, const std::string& command) {
  return "ulimit -v " + std::to_string(limit) + "; exec " + command;
}

// The address-space limits to try, in KiB: from the least at which the binary starts at all
// (below it the loader fails, or crashes, before the program runs).
std::vector<int> Limits() {
  int least = 2048;
  auto starts = [](int limit) {
    return RunCommand("bash -c " +
                      ShellQuote("ulimit -v " + std::to_string(limit) + "; " +
                                 ShellQuote(DIRSURVEY_BINARY) + " --version >/dev/null 2>&1") +
                      " 2>/dev/null") == 0;
  };
  while (least < 65536 && !starts(least)) least += 1024;
  std::vector<int> limits;
  for (int extra_mib : {0, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48}) {
    limits.push_back(least + extra_mib * 1024);
  }
  return limits;
}

TEST(OutOfMemoryTest, HeadlessRunsEndWholeOrInOneLine) {
  if (kSanitized) GTEST_SKIP() << "no address-space limit under a sanitizer";
  TempDir dir;
  std::string tree = MakeLargeTree(dir);
  std::string errors = (dir.path() / "errors").string();
  int out_of_memory = 0;
  for (int limit : Limits()) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit));
    int status = RunCommand(
        "bash -c " +
        ShellQuote(Limited(limit, ShellQuote(DIRSURVEY_BINARY) + " --headless --keys q " +
                                      ShellQuote(tree) + " >/dev/null 2>" + ShellQuote(errors))));
    ASSERT_TRUE(status == 0 || status == 4) << status << ": " << ReadFile(errors);
    EXPECT_EQ(status == 4 ? kOutOfMemory : "", ReadFile(errors));
    if (status == 4) ++out_of_memory;
  }
  EXPECT_GT(out_of_memory, 0);
}

// In the terminal: at least one limit runs out after the display has taken the terminal (the
// alternate screen is on); the terminal is given back (the alternate screen left, its modes the
// shell's) before the line is written.
TEST(OutOfMemoryTest, TerminalRunsGiveTheTerminalBackFirst) {
  if (kSanitized) GTEST_SKIP() << "no address-space limit under a sanitizer";
  TempDir dir;
  std::string tree = MakeLargeTree(dir);
  bool ran_out_on_screen = false;
  for (int limit : Limits()) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit));
    PtySession pty(
        {"/bin/bash", "-c", Limited(limit, ShellQuote(DIRSURVEY_BINARY) + " " + ShellQuote(tree))},
        {"TERM=xterm-256color", "LANG=C.UTF-8"}, 24, 80);
    if (pty.WaitForOutput("(done)")) pty.Type("q");
    int status = pty.Wait();
    ASSERT_TRUE(status == 0 || status == 4) << status << ": " << pty.output();
    termios modes;
    ASSERT_TRUE(pty.Modes(&modes));
    EXPECT_TRUE((modes.c_lflag & ICANON) && (modes.c_lflag & ECHO));
    if (status != 4) continue;
    const std::string& out = pty.output();
    size_t line = out.find("dirsurvey: out of memory\r\n");  // the terminal's line ending
    ASSERT_NE(std::string::npos, line) << out;
    EXPECT_EQ(std::string::npos, out.find("terminate called")) << out;
    size_t taken = out.find("\033[?1049h");
    if (taken != std::string::npos && taken < line) {
      ran_out_on_screen = true;
      size_t given_back = out.rfind("\033[?1049l", line);
      EXPECT_TRUE(given_back != std::string::npos && given_back > taken) << out;
      EXPECT_EQ(std::string::npos, out.find("\033[?1000h", line)) << out;  // nothing after it
    }
  }
  EXPECT_TRUE(ran_out_on_screen);
}

}  // namespace
