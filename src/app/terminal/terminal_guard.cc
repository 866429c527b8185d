// The terminal guards. A signal handler can reach no object, so what the handlers need (the
// self-pipe, the shell's terminal modes, the bytes that undo the display's set-up and the
// news flags) lives here at file scope, written only through the functions of this file. The
// handlers call nothing but async-signal-safe functions: write, read, tcsetattr, sigaction,
// raise and abort, and lock-free atomics.
#include "app/terminal/terminal_guard.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace app {
namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The restore bytes, twice: SetRestoreBytes fills the one not in use and then switches, so a
// handler on any thread always reads a whole one.
struct RestoreBytes {
  char bytes[1024];
  size_t length = 0;
};
RestoreBytes restore_bytes[2];
std::atomic<int> restore_index{0};

struct termios shell_modes;
int wake_pipe[2] = {-1, -1};
std::atomic<bool> guards_installed{false};
std::atomic<bool> terminal_active{false};
std::atomic<int> ending_seen{0};     // the first ending signal of the run, for good
std::atomic<int> ending_pending{0};  // ... until the display takes it
std::atomic<bool> resized{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

void Wake() {
  if (wake_pipe[1] < 0) return;
  char byte = 0;
  ssize_t ignored = write(wake_pipe[1], &byte, 1);  // a full pipe has woken the loop already
  (void)ignored;
}

// Gives the terminal back without ncurses: async-signal-safe.
void RestoreTerminal() {
  if (!terminal_active.exchange(false)) return;
  int saved_errno = errno;
  const RestoreBytes& restore = restore_bytes[restore_index.load()];
  WriteAll(STDOUT_FILENO, restore.bytes, restore.length);
  tcsetattr(STDOUT_FILENO, TCSANOW, &shell_modes);
  errno = saved_errno;
}

// Lets `signal_number` do what it does by default (end the process, with a core dump for the
// crash signals) once the handler returns, so the parent sees the true cause.
void DefaultAction(int signal_number) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

// The first ending signal goes to the display's loop, which ends the run and restores the
// terminal itself. Without a display, or when the loop has not answered the first one, the
// terminal is restored here and the signal takes its course.
void OnEndingSignal(int signal_number) {
  int saved_errno = errno;
  int expected = 0;
  if (terminal_active.load() && ending_seen.compare_exchange_strong(expected, signal_number)) {
    ending_pending.store(signal_number);
    Wake();
  } else {
    RestoreTerminal();
    DefaultAction(signal_number);
  }
  errno = saved_errno;
}

void OnResize(int) {
  int saved_errno = errno;
  resized.store(true);
  Wake();
  errno = saved_errno;
}

void OnCrashSignal(int signal_number) {
  RestoreTerminal();
  DefaultAction(signal_number);
}

void OnTerminate() {
  RestoreTerminal();
  std::abort();
}

void OnExit() {
  RestoreTerminal();
}

void Handle(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void InstallTerminalGuards() {
  if (guards_installed.exchange(true)) return;
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  for (int signal_number : kEndingSignals) Handle(signal_number, OnEndingSignal);
  for (int signal_number : kCrashSignals) Handle(signal_number, OnCrashSignal);
  Handle(SIGWINCH, OnResize);
  std::set_terminate(OnTerminate);
  std::atexit(OnExit);
}

void GuardTerminal(std::string_view bytes) {
  SetRestoreBytes(bytes);
  tcgetattr(STDOUT_FILENO, &shell_modes);
  terminal_active.store(true);
}

void SetRestoreBytes(std::string_view bytes) {
  int next = 1 - restore_index.load();
  RestoreBytes& restore = restore_bytes[next];
  restore.length = std::min(bytes.size(), sizeof restore.bytes);
  std::memcpy(restore.bytes, bytes.data(), restore.length);
  restore_index.store(next);
}

void ReleaseTerminal() {
  terminal_active.store(false);
  int late = ending_pending.exchange(0);
  if (late != 0) DefaultAction(late);
}

int SignalDescriptor() {
  return wake_pipe[0];
}

SignalNews TakeSignalNews() {
  char drain[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
  SignalNews news;
  news.ending_signal = ending_pending.exchange(0);
  news.resized = resized.exchange(false);
  return news;
}

}  // namespace app
