// Writing a report file.
#include "app/report/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "pc/printable_text.h"

namespace app {
namespace {

std::filesystem::path FolderOf(const std::string& target) {
  std::filesystem::path folder = std::filesystem::path(target).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

bool WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool CheckReportTarget(const std::string& target, std::string* error) {
  if (target == "-") return true;
  std::error_code failure;
  const std::filesystem::path folder = FolderOf(target);
  if (!std::filesystem::is_directory(folder, failure)) {
    *error = "cannot write the report " + pc::PrintableText(target) + ": no folder " +
             pc::PrintableText(folder.string());
    return false;
  }
  if (std::filesystem::is_directory(std::filesystem::symlink_status(target, failure))) {
    *error = "cannot write the report " + pc::PrintableText(target) + ": it is a folder";
    return false;
  }
  return true;
}

bool WriteReportFile(const std::string& target, const std::string& text, std::string* error) {
  if (target == "-") {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
      *error = std::string("cannot write the report to standard output: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  const std::string name = std::filesystem::path(target).filename().string();
  std::string pattern = (FolderOf(target) / ("." + name + ".XXXXXX")).string();
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  int fd = mkstemp(temporary.data());
  bool ok = fd >= 0;
  if (ok) {
    // mkstemp makes the file for its owner alone; a report is as readable as any new file.
    const mode_t mask = umask(0);
    umask(mask);
    ok = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, text);
  }
  int failure = errno;
  if (fd >= 0 && close(fd) != 0 && ok) {
    failure = errno;
    ok = false;
  }
  if (ok && rename(temporary.data(), target.c_str()) != 0) {
    failure = errno;
    ok = false;
  }
  if (!ok) {
    if (fd >= 0) unlink(temporary.data());
    *error = "cannot write the report " + pc::PrintableText(target) + ": " + std::strerror(failure);
  }
  return ok;
}

}  // namespace app
