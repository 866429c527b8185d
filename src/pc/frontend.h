// What a front-end plugs into the machine: the keyboard and the screen's viewer. It is the
// whole seam between the core and a front-end: the Linux program's terminal, window and
// headless displays, or a browser page (a canvas and the page's key events).
#pragma once

#include <string>

namespace pc {

class Machine;

/// The keyboard, bell and display of a machine, as a front-end provides them. The machine
/// calls it on the thread that runs the program, and holds no lock or thread-bound state
/// across a call: PollKey and Refresh may block (a terminal's poll(), a window's event
/// wait) or suspend the program's stack and give the caller's event loop its turn (a browser
/// page built with Emscripten, through Asyncify), and come back later.
class Frontend {
 public:
  virtual ~Frontend() = default;

  /// A key read found no key waiting: show the screen, wait briefly for a key, and return
  /// it as the console gives it ("" none, one character, or NUL plus scan code). Waiting
  /// here is what keeps a polling loop from spinning; a page yields to its event loop here.
  virtual std::string PollKey(const Machine& machine) = 0;

  /// The program sounded the bell.
  virtual void Bell(const Machine& machine) = 0;

  /// The program is busy; show the screen as it stands now (at most every 50 ms of its work,
  /// so that a page may yield here to paint).
  virtual void Refresh(const Machine& machine) = 0;

  /// The program has ended with its exit code; show the final screen.
  virtual void Finished(const Machine& machine, int exit_code) = 0;
};

/// Thrown by the console's "end the program" (and by a front-end that must stop the run); the
/// machine's run loop catches it. The one exception-like path of the program. The browser
/// edition is built without C++ exceptions: there the throw is a JavaScript throw that leaves
/// the whole run's stack, frames resumed after a key wait included, uncaught by the run loop;
/// the worker that called the run reads the exit code from it (web/src/page_run.cc).
struct ProgramEnd {
  int exit_code = 0;
  bool by_host = false;  // the host stopped the run (key script used up, Ctrl-C)
};

}  // namespace pc
