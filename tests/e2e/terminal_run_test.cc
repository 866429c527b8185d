// The whole run in a real terminal (tmux at 80x50): the please-wait screen while a large
// folder is read, page 1, `m`, `q`, and the shell's screen back as it was.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "support/tmux.h"

namespace {

using testing_support::CaptureLine;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::Tmux;

TEST(TerminalRun, PleaseWaitThenThePagesThenTheShellAgain) {
  TempDir dir;
  for (int d = 1; d <= 10; ++d) {
    std::string folder = ShellQuote(dir.Folder("DIR" + std::to_string(d)).string());
    const int files = d == 1 ? 10000 : 10;
    ASSERT_EQ(RunCommand("cd " + folder + " && seq 1 " + std::to_string(files) + " | xargs touch"),
              0);
  }
  dir.File("AUTOEXEC.BAT", 123);
  // Every directory read is made slow, so that the please-wait screen stays up a while.
  Tmux tmux("echo before-the-run; LD_PRELOAD=" + ShellQuote(SLOW_READS_SHIM) +
            " SLOW_READS_MS=100 ASAN_OPTIONS=verify_asan_link_order=0 " +
            ShellQuote(DIRSURVEY_BINARY) + " " + ShellQuote(dir.path().string()) +
            "; echo status=$?; sleep 60");

  std::string screen = tmux.WaitFor("PLEASE WAIT WHILE YOUR");
  EXPECT_NE(screen.find("DIRECTORIES ARE ANALYZED"), std::string::npos) << screen;

  screen = tmux.WaitFor("(done)");
  EXPECT_EQ(CaptureLine(screen, 3).find("\u2588\u2588\u2588    DIRECTORY          FILES   BYTES  "),
            0u)
      << screen;
  EXPECT_NE(CaptureLine(screen, 5).find("   1        123"), std::string::npos) << screen;
  EXPECT_NE(CaptureLine(screen, 6).find("DIR1"), std::string::npos) << screen;
  // Ten thousand files do not fit the four places of the FILES column.
  EXPECT_NE(CaptureLine(screen, 6).find("%000          0"), std::string::npos) << screen;

  tmux.Keys("m");
  screen = tmux.WaitFor("(done)");
  EXPECT_NE(CaptureLine(screen, 6).find("DIR1"), std::string::npos) << screen;

  tmux.Keys("q");
  screen = tmux.WaitFor("status=");
  EXPECT_EQ(CaptureLine(screen, 1), "before-the-run");
  EXPECT_EQ(CaptureLine(screen, 2), "status=0");
  EXPECT_EQ(screen.find("DIRECTORY"), std::string::npos) << screen;
}

}  // namespace
