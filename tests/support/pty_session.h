// A program on a pseudo-terminal of its own, for tests that need the exact bytes a program
// writes to its terminal, or a terminal that goes away under it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace testing_support {

/// One child process whose standard input, output and error are the slave side of a fresh
/// pseudo-terminal; the test holds the master side.
class PtySession {
 public:
  /// Starts `argv` (argv[0] is the program's path) on a terminal of `rows` x `columns`, with
  /// `environment` ("NAME=value") set over the test's own ("NAME" alone: unset). With
  /// `block_hangup`, SIGHUP is blocked in the child, as a program started under a blocked SIGHUP
  /// inherits it.
  PtySession(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             int rows = 50, int columns = 80, bool block_hangup = false);
  /// Kills the child if it still runs.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  /// Reads the child's output until it holds `text` (up to ten seconds); false if it never did.
  bool WaitForOutput(const std::string& text);
  /// Everything the child has written so far (that the test has read).
  const std::string& output() const { return output_; }

  /// Types `bytes` on the terminal's keyboard.
  void Type(const std::string& bytes);
  /// The terminal's modes as the child side has them; false when they cannot be read.
  bool Modes(termios* modes) const;

  /// Closes the master side: the terminal is gone.
  void CloseTerminal();

  /// Waits up to ten seconds for the child to end, reading its output meanwhile. Returns its
  /// status as a shell shows it (128 + n when signal n ended it), or -1 when it did not end.
  int Wait();

  pid_t pid() const { return pid_; }

 private:
  // Reads what is there, waiting up to `wait_ms` for the first byte; false at the end of output.
  bool Read(int wait_ms);

  pid_t pid_ = -1;
  int master_ = -1;
  int status_ = -1;
  std::string output_;
};

}  // namespace testing_support
