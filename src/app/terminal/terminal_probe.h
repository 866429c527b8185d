// What the user's terminal can do, read from its terminfo description before ncurses takes it.
#pragma once

#include <map>
#include <string>

namespace app {

/// The terminal on standard output, as its description gives it.
struct TerminalTraits {
  std::string name;           // TERM
  std::string restore_bytes;  // what undoes a full-screen program's set-up (attributes, cursor,
                              // keypad, alternate screen), without padding
  std::string enter_bytes;    // what sets it up again: the alternate screen, the keypad's
                              // own codes, the cursor hidden
  std::map<std::string, std::string> keys;  // the sequences of the keys of KeyCapabilityNames
  bool mouse = false;                       // the terminal reports the mouse (it has kmous)
  bool alternate_screen = false;  // it keeps the shell's screen aside for the display (rmcup)
  std::string cursor_to;          // cup, for tiparm
  std::string clear_line;         // el: clears from the cursor to the end of its line
};

/// Reads the description of the terminal that TERM names. Returns false with a one-line
/// `error` when TERM is not set, when there is no such description, or when the terminal
/// cannot move its cursor (TERM=dumb, a hardcopy terminal): such a terminal cannot show a
/// screen.
bool ProbeTerminal(TerminalTraits* traits, std::string* error);

}  // namespace app
