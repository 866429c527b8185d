// What the user's terminal can do, read from its terminfo description before ncurses takes it.
#pragma once

#include <string>

namespace app {

/// The terminal on standard output, as its description gives it.
struct TerminalTraits {
  std::string name;           // TERM
  std::string restore_bytes;  // what undoes a full-screen program's set-up (attributes, cursor,
                              // keypad, alternate screen), without padding
};

/// Reads the description of the terminal that TERM names. Returns false with a one-line
/// `error` when there is none, or when the terminal cannot move its cursor (TERM=dumb, a
/// hardcopy terminal): such a terminal cannot show a screen.
bool ProbeTerminal(TerminalTraits* traits, std::string* error);

}  // namespace app
