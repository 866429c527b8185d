// A line on standard error when a signal ends a run that was to write a report, since the
// report then never comes.
#pragma once

namespace app {

/// From now on SIGINT, SIGTERM, SIGHUP and SIGQUIT, where they are not ignored, go first to
/// the handler they had (a display's, which may restore the terminal), and when the signal is
/// then still to end the process, "no report written" goes to standard error before it does.
void WatchEndingSignals();

/// Puts back the handlers that WatchEndingSignals found.
void StopWatchingEndingSignals();

/// The report is in place: a signal that ends the process from now on says nothing of it.
/// Safe to call with signals held, and from any thread.
void NoteReportWritten();

}  // namespace app
