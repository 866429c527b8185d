// Restoring the terminal on every way out: the signals that end a run, a failure that calls
// std::terminate, and exit() from anywhere.
#pragma once

namespace app {

/// Installs the handlers (once per process); from then on, while the terminal is marked
/// active, SIGTERM, SIGHUP, SIGINT, SIGQUIT and the crash signals first restore the
/// terminal and then end the process as the signal would have.
void InstallTerminalGuards();

/// Marks whether ncurses holds the terminal, so that the handlers know whether to restore it.
void SetTerminalActive(bool active);

}  // namespace app
