// The terminal guards. A signal handler can reach no object, so the one flag that says
// whether ncurses holds the terminal lives here, at file scope; it is the process's one
// piece of shared state and is touched only through SetTerminalActive.
#include "app/terminal_guard.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <initializer_list>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

namespace app {
namespace {

volatile std::sig_atomic_t terminal_active = 0;
volatile std::sig_atomic_t guards_installed = 0;

void RestoreTerminal() {
  if (terminal_active) {
    terminal_active = 0;
    endwin();
  }
}

// Restores the terminal, then lets the signal do what it does by default (end the process,
// with a core dump for the crash signals), so the parent sees the true cause.
void OnFatalSignal(int signal_number) {
  RestoreTerminal();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void OnTerminate() {
  RestoreTerminal();
  std::abort();
}

}  // namespace

void InstallTerminalGuards() {
  if (guards_installed) return;
  guards_installed = 1;
  for (int signal_number :
       {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    std::signal(signal_number, OnFatalSignal);
  }
  std::set_terminate(OnTerminate);
  std::atexit(RestoreTerminal);
}

void SetTerminalActive(bool active) {
  terminal_active = active ? 1 : 0;
}

}  // namespace app
