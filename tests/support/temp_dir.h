// A temporary directory for a test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

/// A fresh directory under the system's temporary folder.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  /// Creates a file (and its parent folders) of `size` bytes of 'x', or with `content`.
  std::filesystem::path File(const std::string& relative, size_t size);
  std::filesystem::path File(const std::string& relative, const std::string& content);
  /// Creates a folder and its parents.
  std::filesystem::path Folder(const std::string& relative);

 private:
  std::filesystem::path path_;
};

/// The whole content of a file; "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

/// Runs a shell command; returns its exit status and fills `output` with its standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);

/// Quotes a text for the shell.
std::string ShellQuote(const std::string& text);

}  // namespace testing_support
