// tmux driven through its command line, one private server per Tmux.
#include "support/tmux.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "support/temp_dir.h"

namespace testing_support {

// Drives a terminal by running one tmux command per action, each sent through Run to the server
// named by socket_. The constructor starts that server detached and the destructor kills it.
// Screen contents are polled: the WaitFor methods hand a condition to WaitUntil, which captures
// again and again until it holds.
Tmux::Tmux(const std::string& command, int columns, int rows, const std::string& term) {
  // Together with the pid, the counter keeps socket names apart when one test starts several
  // servers or test processes run side by side.
  static std::atomic<int> servers{0};
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  socket_ = "dirsurvey-test-" + std::to_string(getpid()) + "-" + std::to_string(servers++) + "-" +
            (test != nullptr ? test->name() : "main");
  // Two shells read the command: the one under RunCommand strips the outer quotes, and the one
  // tmux starts strips the inner. The empty configuration file keeps the user's settings out.
  Run("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
      " " + ShellQuote("exec env TERM=" + term + " LANG=C.UTF-8 sh -c " + ShellQuote(command)));
}

Tmux::~Tmux() {
  Run("kill-server");
}

std::string Tmux::Capture(bool escapes) {
  std::string out;
  Run(std::string("capture-pane -p -t 0") + (escapes ? " -e" : ""), &out);
  return out;
}

std::string Tmux::WaitUntil(const std::function<bool(const std::string&)>& done, bool escapes) {
  std::string screen;
  // 400 pauses of 25 ms make about ten seconds, plus the time of the captures. On timeout the last
  // screen is returned all the same, so callers must check it.
  for (int attempt = 0; attempt < 400; ++attempt) {
    screen = Capture(escapes);
    if (done(screen)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return screen;
}

std::string Tmux::WaitFor(const std::string& text, bool escapes) {
  return WaitUntil(
      [&text](const std::string& screen) { return screen.find(text) != std::string::npos; },
      escapes);
}

std::string Tmux::WaitForLine(int number, const std::string& text) {
  return WaitUntil([number, &text](const std::string& screen) {
    return CaptureLine(screen, number).find(text) != std::string::npos;
  });
}

void Tmux::Keys(const std::string& keys) {
  // `keys` is left unquoted so that the shell splits it: "C-c Up" sends two keys.
  Run("send-keys -t 0 " + keys);
}

void Tmux::Bytes(const std::string& bytes) {
  std::string hex;
  // unsigned char keeps bytes from 0x80 up at two hex digits. Escape, [ and A become " 1b 5b 41".
  for (unsigned char byte : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, " %02x", byte);
    hex += digits;
  }
  Run("send-keys -t 0 -H" + hex);
}

void Tmux::Resize(int columns, int rows) {
  Run("resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string Tmux::Modes() {
  return Format(
      "#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{keypad_cursor_flag} #{keypad_flag} "
      "#{cursor_flag}");
}

std::string Tmux::Device() {
  return Format("#{pane_tty}");
}

std::string Tmux::PanePid() {
  return Format("#{pane_pid}");
}

std::string Tmux::Format(const std::string& format) {
  std::string out;
  Run("display-message -p -t 0 " + ShellQuote(format), &out);
  // Drops the newline that display-message adds; if the command failed, the result is "".
  return out.substr(0, out.find('\n'));
}

int Tmux::Run(const std::string& args, std::string* out) {
  return RunCommand("tmux -L " + socket_ + " " + args + " 2>/dev/null", out);
}

std::string CaptureLine(const std::string& screen, int number) {
  size_t start = 0;
  // Each round moves `start` past one newline; a screen with too few lines leaves npos, and so "".
  for (int i = 1; i < number && start != std::string::npos; ++i) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return "";
  // On a last line without a newline, npos - start is still a large count, which substr cuts to
  // the end of the text.
  return screen.substr(start, screen.find('\n', start) - start);
}

std::string LineHolding(const std::string& screen, const std::string& text) {
  size_t at = screen.find(text);
  if (at == std::string::npos) return "";
  size_t start = screen.rfind('\n', at);
  // No newline before the match means it lies on the first line.
  start = start == std::string::npos ? 0 : start + 1;
  return screen.substr(start, screen.find('\n', at) - start);
}

}  // namespace testing_support
