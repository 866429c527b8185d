// The exit statuses of the host program, in one place: the analyser's own exit code passes
// through; the host adds its own for what ends a run from outside the program.
#pragma once

#include "pc/console.h"

namespace app {

/// A bad option, or a SOURCE or folder that cannot be used (one line on standard error says
/// why); also a snapshot, picture or report that could not be written.
inline constexpr int kUsageError = 2;
/// A survey that met read errors: its figures are incomplete (the report lists the errors).
inline constexpr int kSurveyIncomplete = 1;
/// A headless run's key script was used up.
inline constexpr int kKeysUsedUp = pc::kNoKeysLeftExitCode;
/// A run that memory ran out for (one line on standard error says so).
inline constexpr int kOutOfMemory = 4;
/// A run whose terminal went away (SIGHUP, or the terminal's end of input).
inline constexpr int kHangUp = 129;
/// A run that Ctrl-C ended, or whose window was closed.
inline constexpr int kInterrupted = 130;
/// A run that signal n ended exits with kSignalExitBase + n.
inline constexpr int kSignalExitBase = 128;

}  // namespace app
