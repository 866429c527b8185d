// A private X server for tests of the window: Xvfb on a free display, and what a window
// manager would do to a window there.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

/// An Xvfb server of the test's own, stopped with the test.
class Xvfb {
 public:
  /// Starts Xvfb with one screen of `width` x `height` at 24 bits and waits until it is ready.
  explicit Xvfb(int width = 2048, int height = 1536);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  /// Whether the server is up; when it is not, error() says why.
  bool running() const { return !display_.empty(); }
  const std::string& error() const { return error_; }

  /// The display's name (":3"), and "DISPLAY=:3" for a child's environment.
  const std::string& display() const { return display_; }
  std::string Environment() const { return "DISPLAY=" + display_; }

  /// Ends the server (this one, by its process id) and waits for it, as when a desktop
  /// session ends under its clients.
  void Stop();

  /// Asks the window `window` to close, as a window manager does when its close button is
  /// pressed (WM_DELETE_WINDOW); false when the display or the window cannot be reached.
  bool CloseWindow(unsigned long window) const;

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

}  // namespace testing_support
