// Xvfb started through posix_spawn; it names its display on a pipe (-displayfd) once ready.
#include "support/xvfb.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// Starts an X server as a child process, learns its display number over a pipe, and later ends and
// reaps it. The constructor blocks until a whole line has come back; a failure leaves display_
// empty and puts the reason in error_, which is what running() and error() report. Stop and the
// destructor share pid_, where -1 means there is no child to end. CloseWindow connects to display_
// as a short-lived client of its own.
extern char** environ;

namespace testing_support {
namespace {

constexpr int kStartTimeoutMs = 15000;

}  // namespace

Xvfb::Xvfb(int width, int height) {
  int ready[2];
  if (pipe(ready) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  const std::string fd = std::to_string(ready[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd,    "-screen", "0",
                                   screen, "-nolisten",  "tcp", "-noreset"};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until the spawn is done.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, a server that exits early gives end-of-file on the pipe at
  // once instead of a wait for the full timeout.
  close(ready[1]);
  if (spawned != 0) {
    pid_ = -1;
    error_ = std::string("cannot run Xvfb: ") + std::strerror(spawned);
    close(ready[0]);
    return;
  }

  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  // The number may come in pieces, so reading goes on to the newline; the timeout applies to each
  // wait, not to the sum.
  while (number.find('\n') == std::string::npos && poll(&wait, 1, kStartTimeoutMs) > 0) {
    char buffer[16];
    const ssize_t got = read(ready[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<size_t>(got));
  }
  close(ready[0]);
  // pid_ stays set on this path, so the destructor still ends the child.
  if (number.find('\n') == std::string::npos) {
    error_ = "Xvfb did not say it was ready";
    return;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
}

Xvfb::~Xvfb() {
  Stop();
}

void Xvfb::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool Xvfb::CloseWindow(unsigned long window) const {
  Display* display = XOpenDisplay(display_.c_str());
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XCloseDisplay(display);  // flushes the event
  return sent;
}

}  // namespace testing_support
