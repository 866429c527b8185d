// The terminal guards. A signal handler can reach no object, so what the handlers need (the
// self-pipe, the shell's terminal modes, the bytes that undo the display's set-up and the
// news flags) lives here at file scope, written only through the functions of this file. The
// handlers call nothing but async-signal-safe functions: write, read, tcgetattr, tcsetattr,
// sigaction, pthread_sigmask, raise, getpid, pause and _exit, and lock-free atomics.
#include "app/terminal/terminal_guard.h"

#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "app/exit_status.h"
#include "app/write_all.h"

namespace app {
namespace {

// The signals whose default ends the process and that ask for it from outside (a user, a
// timer, a resource limit), besides the real-time ones. SIGPIPE and SIGXFSZ are among them
// when they come from outside; the process's own writes raise them too.
constexpr int kEndingSignals[] = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,  SIGIO,   SIGPIPE, SIGXFSZ,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// The signals of a fault in the process itself.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

constexpr char kOutOfMemoryLine[] = "dirsurvey: out of memory\n";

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
std::atomic<bool> process_guards_installed{false};
std::atomic<bool> guards_installed{false};
std::atomic<bool> terminal_active{false};
std::atomic<int> ending_seen{0};     // the first ending signal of the run, for good
std::atomic<int> ending_pending{0};  // ... until the display takes it
std::atomic<bool> resized{false};
std::atomic<bool> continued{false};
std::atomic<bool> out_of_memory_said{false};  // by one thread, the first that ran out

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void Wake() {
  if (wake_pipe[1] < 0) return;
  char byte = 0;
  ssize_t ignored = write(wake_pipe[1], &byte, 1);  // a full pipe has woken the loop already
  (void)ignored;
}

// Writes the bytes that undo the display's set-up and puts the shell's modes back.
void WriteRestore() {
  int saved_errno = errno;
  const RestoreBytes& restore = restore_bytes[restore_index.load()];
  WriteAll(STDOUT_FILENO, restore.bytes, restore.length);
  tcsetattr(STDOUT_FILENO, TCSANOW, &shell_modes);
  errno = saved_errno;
}

// Gives the terminal back for good without ncurses: async-signal-safe.
void RestoreTerminal() {
  if (terminal_active.exchange(false)) WriteRestore();
}

void Handle(int signal_number, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action = {};
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  sigaction(signal_number, &action, nullptr);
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

// True for a SIGPIPE or SIGXFSZ that the kernel raised for a write of this process: those
// come as if the process had sent them itself.
bool RaisedByOwnWrite(int signal_number, const siginfo_t* info) {
  return (signal_number == SIGPIPE || signal_number == SIGXFSZ) && info != nullptr &&
         info->si_code == SI_USER && info->si_pid == getpid();
}

// The first ending signal goes to the display's loop, which ends the run and restores the
// terminal itself. Without a display, or when the loop has not answered the first one, the
// terminal is restored here and the signal takes its course.
void OnEndingSignal(int signal_number, siginfo_t* info, void*) {
  if (RaisedByOwnWrite(signal_number, info)) return;  // the write fails, and says so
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

void OnResize(int, siginfo_t*, void*) {
  int saved_errno = errno;
  resized.store(true);
  Wake();
  errno = saved_errno;
}

// A stop from outside (the terminal's own Ctrl-Z is a key: it is raw): the shell gets its
// terminal while the process is stopped, and the display takes it up again when it goes on.
void OnStop(int, siginfo_t*, void*) {
  int saved_errno = errno;
  bool active = terminal_active.load();
  if (active) WriteRestore();
  // Stop as the default action would: the signal unblocked, and raised without this handler.
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  sigset_t only_stop, before;
  sigemptyset(&only_stop);
  sigaddset(&only_stop, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &only_stop, &before);
  raise(SIGTSTP);
  // Continued (SIGCONT): the shell may have changed its modes meanwhile.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  Handle(SIGTSTP, OnStop);
  if (active && terminal_active.load()) {
    tcgetattr(STDOUT_FILENO, &shell_modes);
    continued.store(true);
    Wake();
  }
  errno = saved_errno;
}

// Going on after any stop, one that no handler saw (SIGSTOP) too: the shell may have written
// over the screen and set its own modes meanwhile, so the display sets the terminal up again
// and redraws it all.
void OnContinue(int, siginfo_t*, void*) {
  int saved_errno = errno;
  if (terminal_active.load()) {
    continued.store(true);
    Wake();
  }
  errno = saved_errno;
}

void OnCrashSignal(int signal_number, siginfo_t*, void*) {
  RestoreTerminal();
  DefaultAction(signal_number);
}

// An exception that nothing caught, on any thread. Memory run out ends the run in one line;
// anything else is a fault, and aborts. One thread ends the run: another that fails meanwhile
// (threads run out of memory together) waits for that end, so that the process never exits
// while the terminal is being given back.
void OnTerminate() {
  static std::atomic<bool> ending{false};
  if (ending.exchange(true)) {
    for (;;) pause();
  }
  RestoreTerminal();
  if (std::exception_ptr failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      _exit(OutOfMemory());
    } catch (...) {
    }
  }
  std::abort();
}

void OnExit() {
  RestoreTerminal();
}

}  // namespace

void InstallProcessGuards() {
  if (process_guards_installed.exchange(true)) return;
  Handle(SIGPIPE, OnEndingSignal);
  Handle(SIGXFSZ, OnEndingSignal);
  std::set_terminate(OnTerminate);
  std::atexit(OnExit);
}

void InstallTerminalGuards() {
  InstallProcessGuards();
  if (guards_installed.exchange(true)) return;
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  for (int signal_number : kEndingSignals) Handle(signal_number, OnEndingSignal);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    Handle(signal_number, OnEndingSignal);
  }
  for (int signal_number : kCrashSignals) Handle(signal_number, OnCrashSignal);
  Handle(SIGWINCH, OnResize);
  Handle(SIGTSTP, OnStop);
  Handle(SIGCONT, OnContinue);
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
  news.continued = continued.exchange(false);
  return news;
}

int OutOfMemory() {
  if (!out_of_memory_said.exchange(true)) {
    WriteAll(STDERR_FILENO, kOutOfMemoryLine, sizeof kOutOfMemoryLine - 1);
  }
  return kOutOfMemory;
}

}  // namespace app
