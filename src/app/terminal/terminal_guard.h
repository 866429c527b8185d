// Restoring the terminal on every way out, and the signals that reach the display. Every
// signal whose default action ends the process is guarded. Those that ask a run to end (SIGTERM,
// SIGHUP, SIGINT, SIGQUIT, the user, timer and limit signals, the real-time signals), window
// resizes and going on after a stop (SIGCONT) are handed to the display's loop through a self-pipe,
// so that the terminal is given back there, outside any signal handler; crash signals, a failure
// that calls std::terminate, exit() from anywhere and a stop (SIGTSTP) restore it with
// async-signal-safe calls only. A SIGPIPE or SIGXFSZ that the process's own write raised is no end
// at all: the write fails with EPIPE or EFBIG, and the writer reports it.
#pragma once

#include <string_view>

namespace app {

/// What the signals have said since the display last asked.
struct SignalNews {
  int ending_signal = 0;   // a signal that asks the run to end, or 0
  bool resized = false;    // the window changed its size
  bool continued = false;  // the process was stopped and goes on (SIGCONT)
};

/// Guards every run, with or without a terminal (once per process, first thing): a write into
/// a closed pipe or past the file size limit fails instead of ending the process, and a
/// failure to allocate memory on any thread ends the run in one line (OutOfMemory).
void InstallProcessGuards();

/// Installs the handlers of the terminal display and the self-pipe (once per process; before
/// ncurses takes the terminal, so that it leaves SIGWINCH and SIGTSTP to us).
void InstallTerminalGuards();

/// The display holds the terminal from now on: saves the terminal's modes as they are now
/// (the shell's), to be put back from a signal handler with `restore_bytes` (the output that
/// undoes what the display set up) written first.
void GuardTerminal(std::string_view restore_bytes);

/// Replaces the bytes written when the terminal is restored from a signal handler.
void SetRestoreBytes(std::string_view restore_bytes);

/// The display has given the terminal back. An ending signal that arrived after the display's
/// last look at the news is delivered now, with its default action, as it would have been.
void ReleaseTerminal();

/// The descriptor that becomes readable when a signal has news; poll it beside the input.
int SignalDescriptor();

/// Takes the news (and empties the self-pipe).
SignalNews TakeSignalNews();

/// Says "dirsurvey: out of memory" on standard error (one line, once however many threads run
/// out; async-signal-safe) and returns the exit status of a run that memory ran out for.
int OutOfMemory();

}  // namespace app
