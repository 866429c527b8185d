// A real terminal for tests: a tmux server of its own running one shell command in a window
// of a given size, with keys sent in and the screen read back.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

/// One private tmux server with one window.
class Tmux {
 public:
  Tmux(const std::string& command, int columns = 80, int rows = 50,
       const std::string& term = "tmux-256color");
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  /// The window's text; with `escapes`, with the colour and blink codes of every cell.
  std::string Capture(bool escapes = false);

  /// Waits until the window shows `text` (up to a few seconds); returns the capture.
  std::string WaitFor(const std::string& text, bool escapes = false);

  /// Captures until `done` says yes of the capture (up to a few seconds); returns the last one.
  std::string WaitUntil(const std::function<bool(const std::string&)>& done, bool escapes = false);

  /// Waits until line `number` (from 1) of the window holds `text` (up to a few seconds), so
  /// that a screen drawn from the top down is there down to that line; returns the capture.
  std::string WaitForLine(int number, const std::string& text);

  /// tmux send-keys arguments: "q", "C-c", "Up".
  void Keys(const std::string& keys);

  /// Types `bytes` exactly as they are (a mouse report, an escape sequence).
  void Bytes(const std::string& bytes);

  /// Resizes the window, as a user dragging its corner would.
  void Resize(int columns, int rows);

  /// The pane's modes that a full-screen program sets and must put back, as tmux tells them:
  /// "alternate screen, mouse reporting, SGR mouse, application cursor keys, keypad, cursor
  /// shown", each 0 or 1: "0 0 0 0 0 1" for a shell's terminal.
  std::string Modes();

  /// The pane's terminal device (/dev/pts/N), and the pid of the command it runs.
  std::string Device();
  std::string PanePid();

 private:
  std::string Format(const std::string& format);
  int Run(const std::string& args, std::string* out = nullptr);
  std::string socket_;
};

/// Line `number` (from 1) of a capture, without its newline.
std::string CaptureLine(const std::string& screen, int number);

/// The first line of a capture that holds `text`, whole and without its newline, or "".
std::string LineHolding(const std::string& screen, const std::string& text);

}  // namespace testing_support
