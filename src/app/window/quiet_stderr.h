// Keeping libraries' own complaints off standard error while they are tried.
#pragma once

namespace app {

/// Sends standard error to /dev/null for its lifetime. Display and audio libraries write
/// several lines there when a display or a sound card is missing; the program says the reason
/// in one line of its own, or nothing where the thing was optional.
class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;  // the real standard error, or -1
};

}  // namespace app
