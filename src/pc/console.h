// The console operations of the program's runtime: clear the screen, set the colours, read a
// key without waiting, sound the bell, end the program.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace pc {

class Machine;

/// The exit status of a run that asked for a key when none could come.
inline constexpr int kNoKeysLeftExitCode = 3;

/// The console of one machine.
class Console {
 public:
  explicit Console(Machine& machine) : machine_(machine) {}

  /// Fills the active page, every row of the current mode, with blanks in the console
  /// colours and puts the cursor at the top left.
  void ClearScreen();

  /// Sets the colours that ClearScreen uses (foreground 0-15, background 0-7).
  void SetColours(int foreground, int background);

  /// One key without waiting: "" when none is pending, one character for an ordinary key,
  /// NUL and the scan code for an extended key. Without a frontend, the keys typed ahead;
  /// when they are used up the run ends with kNoKeysLeftExitCode.
  std::string ReadKey();

  /// Writes the bell character to the console.
  void Bell();

  /// Ends the program with `exit_code`; unwinds to Machine::Run.
  [[noreturn]] void End(int exit_code);

  /// Keys typed ahead, read before the frontend is asked (for tests without a display).
  void TypeAhead(const std::string& key) { typed_.push_back(key); }

  uint8_t attribute() const { return attribute_; }
  int bells() const { return bells_; }

 private:
  Machine& machine_;
  uint8_t attribute_ = 0x07;
  int bells_ = 0;
  std::deque<std::string> typed_;
};

}  // namespace pc
