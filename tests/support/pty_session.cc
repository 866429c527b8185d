// Pseudo-terminal sessions through forkpty.
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace testing_support {
namespace {

// Runs a program on its own pseudo-terminal and gathers what it writes in output_. The constructor
// forks the child and makes the master side non-blocking. WaitForOutput and Wait then call Read in
// a loop until their condition holds or this limit has passed, and Read is the one place where
// output_ grows. status_ stays negative until Wait has reaped the child, which tells the
// destructor whether there is still a process to kill.
constexpr auto kPatience = std::chrono::seconds(10);

}  // namespace

PtySession::PtySession(const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment, int rows, int columns,
                       bool block_hangup) {
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    if (block_hangup) {
      sigset_t hangup;
      sigemptyset(&hangup);
      sigaddset(&hangup, SIGHUP);
      sigprocmask(SIG_BLOCK, &hangup, nullptr);
    }
    // putenv keeps the pointer instead of copying the text. The strings live in the child's copy
    // of the vector, which lasts until execv replaces the process.
    for (const std::string& setting : environment) {
      if (setting.find('=') == std::string::npos) {
        unsetenv(setting.c_str());
      } else {
        putenv(const_cast<char*>(setting.c_str()));
      }
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test process; 127 is what a shell reports for a command it cannot find.
    _exit(127);
  }
  // Read drains the master in a loop and relies on EAGAIN to stop; a blocking descriptor would
  // hang it there.
  if (master_ >= 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  CloseTerminal();
}

bool PtySession::Read(int wait_ms) {
  if (master_ < 0) return false;
  pollfd fd = {master_, POLLIN, 0};
  // A timeout counts as "not ended yet", so callers keep polling.
  if (poll(&fd, 1, wait_ms) <= 0) return true;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<size_t>(n));
      continue;
    }
    // EAGAIN: all read; EIO: the child's side is closed.
    return n < 0 && errno == EAGAIN;
  }
}

bool PtySession::WaitForOutput(const std::string& text) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (output_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline || !Read(50)) {
      // The last Read may have appended the text just before it met the end of output, so look
      // once more.
      return output_.find(text) != std::string::npos;
    }
  }
  return true;
}

void PtySession::Type(const std::string& bytes) {
  if (master_ >= 0) (void)!write(master_, bytes.data(), bytes.size());
}

bool PtySession::Modes(termios* modes) const {
  // A pseudo-terminal's master side reads the modes of its child side.
  return master_ >= 0 && tcgetattr(master_, modes) == 0;
}

void PtySession::CloseTerminal() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

int PtySession::Wait() {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (status_ < 0 && std::chrono::steady_clock::now() < deadline) {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      // For example, exit(3) gives 3 and SIGTERM (15) gives 143. Storing it makes a later Wait
      // skip waitpid.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    // Reading keeps the child from blocking on a full terminal buffer. Once the terminal is closed
    // Read returns at once, so the sleep stops this loop from spinning.
    if (!Read(20)) usleep(20000);
  }
  // What the child wrote last may reach the master side a moment after it has ended: read on
  // until the end of output, or until nothing more comes for a while.
  for (size_t before = std::string::npos; output_.size() != before;) {
    before = output_.size();
    if (!Read(50)) break;
  }
  return status_;
}

}  // namespace testing_support
