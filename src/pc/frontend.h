// What the host program plugs into the machine: the keyboard and the screen's viewer.
#pragma once

#include <string>

namespace pc {

class Machine;

/// The keyboard, bell and display of a machine, as the host program provides them.
class Frontend {
 public:
  virtual ~Frontend() = default;

  /// A key read found no key waiting: show the screen, wait briefly for a key, and return
  /// it as the console gives it ("" none, one character, or NUL plus scan code). Waiting
  /// here is what keeps a polling loop from spinning.
  virtual std::string PollKey(const Machine& machine) = 0;

  /// The program sounded the bell.
  virtual void Bell(const Machine& machine) = 0;

  /// The program is busy; show the screen as it stands now.
  virtual void Refresh(const Machine& machine) = 0;

  /// The program has ended with its exit code; show the final screen.
  virtual void Finished(const Machine& machine, int exit_code) = 0;
};

/// Thrown by the console's "end the program" (and by a host that must stop the run); the
/// machine's run loop catches it. The one exception-like path of the program.
struct ProgramEnd {
  int exit_code = 0;
  bool by_host = false;  // the host stopped the run (key script used up, Ctrl-C)
};

}  // namespace pc
