// A program of the test's own running in the background, with extra environment variables,
// its output going to files; waited for with a deadline and killed if it outlives the test.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

/// One child process, started at construction.
class ChildProcess {
 public:
  /// Runs `args` (the program first, looked up on PATH) with the environment of the test plus
  /// `environment` ("NAME=value"; "NAME=" alone removes NAME), standard input from /dev/null
  /// and standard output and error into `output_file` and `error_file`.
  ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment,
               const std::string& output_file, const std::string& error_file);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  /// Whether the child has ended, without waiting.
  bool Ended();

  /// Waits up to `timeout_ms` for the child to end; its exit status (128 + the signal when a
  /// signal ended it), or nothing when it is still running.
  std::optional<int> Wait(int timeout_ms);

 private:
  bool Reap(int options);

  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace testing_support
