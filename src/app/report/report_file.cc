// Writing a report file. A new file is made without a name (O_TMPFILE) and linked under a
// temporary name only once whole, with every signal held for the link and the rename, so that
// no ending of the process leaves a temporary file; where the file system cannot make a file
// without a name, signals are held from the temporary file's making to its rename.
#include "app/report/report_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/report/signal_notice.h"
#include "app/snapshot_recorder.h"
#include "app/write_all.h"
#include "pc/printable_text.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Links followed when a name may lead to a descriptor: as many as the system follows.
constexpr int kMostLinks = 40;
// Temporary names tried before the write gives up.
constexpr int kMostTemporaryNames = 100;

fs::path FolderOf(const std::string& target) {
  fs::path folder = fs::path(target).parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

std::string Shown(const std::string& path) {
  return pc::PrintableText(path);
}

bool Refuse(const std::string& target, const std::string& why, std::string* error) {
  *error = "cannot write the report " + Shown(target) + ": " + why;
  return false;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor that `path` names by number: /dev/fd/N, /proc/self/fd/N and the like.
std::optional<int> DescriptorNumber(const fs::path& path) {
  const std::string text = path.lexically_normal().string();
  for (const std::string& prefix :
       {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
        std::string("/proc/thread-self/fd/"), "/proc/" + std::to_string(getpid()) + "/fd/"}) {
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = text.substr(prefix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    return std::atoi(digits.c_str());
  }
  return std::nullopt;
}

// The descriptor that `target` names, itself or through the links that it leads along
// ("/dev/stdout" is a link to /proc/self/fd/1); nothing for any other name.
std::optional<int> DescriptorNamed(const std::string& target) {
  std::error_code failure;
  fs::path path = fs::absolute(target, failure);
  if (failure) return std::nullopt;
  for (int links = 0; links <= kMostLinks; ++links) {
    if (std::optional<int> fd = DescriptorNumber(path)) return fd;
    const fs::path next = fs::read_symlink(path, failure);
    if (failure) return std::nullopt;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;
}

// The sources that exist, as stat finds them: for a name that is none, the archive of
// "ARCHIVE:NAME", each file before a colon; and the files and block devices held open.
std::vector<struct stat> SourcesOf(const ReportSurroundings& around) {
  std::vector<struct stat> found;
  for (const std::string& source : around.sources) {
    struct stat st {};
    if (stat(source.c_str(), &st) == 0) {
      found.push_back(st);
      continue;
    }
    for (size_t colon = source.find(':'); colon != std::string::npos;
         colon = source.find(':', colon + 1)) {
      if (stat(source.substr(0, colon).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        found.push_back(st);
      }
    }
  }
  for (int fd : around.source_descriptors) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) found.push_back(st);
  }
  return found;
}

bool IsASource(const struct stat& st, const std::vector<struct stat>& sources) {
  for (const struct stat& source : sources) {
    if (SameFile(st, source)) return true;
  }
  return false;
}

// A folder of the sources that holds `folder`, itself or above it; `folder` need not exist
// yet.
bool InsideASourceFolder(const fs::path& folder, const std::vector<struct stat>& sources) {
  std::error_code failure;
  const fs::path real = fs::weakly_canonical(folder, failure);
  if (failure) return false;
  for (fs::path at = real;; at = at.parent_path()) {
    struct stat st {};
    if (stat(at.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && IsASource(st, sources)) return true;
    if (at == at.parent_path()) return false;
  }
}

// `path` made absolute and normal, for comparing names of things that may not exist yet.
fs::path Normal(const std::string& path) {
  std::error_code failure;
  return fs::absolute(path, failure).lexically_normal();
}

// Whether `inner` is `outer` or lies below it, by name.
bool Within(const fs::path& inner, const fs::path& outer) {
  auto a = inner.begin(), b = outer.begin();
  for (; b != outer.end() && !b->empty(); ++a, ++b) {
    if (a == inner.end() || *a != *b) return false;
  }
  return true;
}

// Whether two folders are one: the same by name, or the same folder on the disk.
bool SameFolder(const fs::path& a, const fs::path& b) {
  if (Normal(a.string()) == Normal(b.string())) return true;
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && SameFile(first, second);
}

// Whether the run makes `folder` before it ends: a snapshot folder, or a folder above one.
bool MadeByTheRun(const fs::path& folder, const ReportSurroundings& around) {
  for (const std::string& snapshots : around.snapshot_folders) {
    if (Within(Normal(snapshots), Normal(folder.string()))) return true;
  }
  return false;
}

// A conflict with the snapshot folders of a report file at `target`: the reason, or "".
std::string SnapshotConflict(const std::string& target, const ReportSurroundings& around) {
  const fs::path name = fs::path(target).filename();
  for (const std::string& folder : around.snapshot_folders) {
    if (Within(Normal(folder), Normal(target)) || SameFolder(target, folder)) {
      return "the snapshots go to " + Shown(folder);
    }
    if (SameFolder(FolderOf(target), folder) && IsSnapshotFileName(name.string())) {
      return "a snapshot of the run takes that name";
    }
  }
  return "";
}

bool CheckDescriptor(int fd, const std::string& target, const std::vector<struct stat>& sources,
                     std::string* error) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    return Refuse(target, "no descriptor " + std::to_string(fd) + " is open", error);
  }
  if (IsASource(st, sources)) return Refuse(target, "it holds a source of the run", error);
  return true;
}

// Every signal held, until the holder goes: for what must not be cut in two.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// SIGPIPE ignored until the holder goes, so that a reader gone is a write error (EPIPE).
class BrokenPipeIgnored {
 public:
  BrokenPipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &before_);
  }
  ~BrokenPipeIgnored() { sigaction(SIGPIPE, &before_, nullptr); }
  BrokenPipeIgnored(const BrokenPipeIgnored&) = delete;
  BrokenPipeIgnored& operator=(const BrokenPipeIgnored&) = delete;

 private:
  struct sigaction before_ {};
};

// Writes straight into `fd`.
bool WriteInto(int fd, const std::string& text, const std::string& what, std::string* error) {
  BrokenPipeIgnored ignored;
  if (WriteAll(fd, text)) return true;
  *error = "cannot write the report " + what + ": " + std::strerror(errno);
  return false;
}

// The name of the temporary file for `target` in its folder, try `attempt`.
std::string TemporaryName(const std::string& target, int attempt) {
  return (FolderOf(target) / ("." + fs::path(target).filename().string() + "." +
                              std::to_string(getpid()) + "." + std::to_string(attempt)))
      .string();
}

// Gives the unnamed file `fd` the name `target`, through a temporary name; the errno, or 0.
int NameUnnamed(int fd, const std::string& target) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  SignalsHeld held;
  for (int attempt = 0; attempt < kMostTemporaryNames; ++attempt) {
    const std::string temporary = TemporaryName(target, attempt);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    if (rename(temporary.c_str(), target.c_str()) == 0) {
      NoteReportWritten();  // before a signal held meanwhile is let through
      return 0;
    }
    const int failure = errno;
    unlink(temporary.c_str());
    return failure;
  }
  return EEXIST;
}

// Writes `text` under a temporary name with signals held throughout, then renames it; the
// errno, or 0.
int WriteUnderTemporaryName(const std::string& target, const std::string& text) {
  SignalsHeld held;
  for (int attempt = 0; attempt < kMostTemporaryNames; ++attempt) {
    const std::string temporary = TemporaryName(target, attempt);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return errno;
    int failure = WriteAll(fd, text) ? 0 : errno;
    if (close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
    if (failure != 0) unlink(temporary.c_str());
    if (failure == 0) NoteReportWritten();
    return failure;
  }
  return EEXIST;
}

// Makes the file `target` hold `text`, whole or not at all; the errno, or 0.
int ReplaceFile(const std::string& target, const std::string& text) {
  const int fd = open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // A file system that makes no file without a name (EOPNOTSUPP, or EISDIR from a kernel
    // that does not know the flag).
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      return WriteUnderTemporaryName(target, text);
    }
    return errno;
  }
  int failure = WriteAll(fd, text) ? 0 : errno;
  if (failure == 0) failure = NameUnnamed(fd, target);
  if (close(fd) != 0 && failure == 0) failure = errno;
  // Without /proc the unnamed file cannot be linked: the temporary name instead.
  if (failure == ENOENT) failure = WriteUnderTemporaryName(target, text);
  return failure;
}

}  // namespace

std::vector<int> OpenDescriptors() {
  std::vector<int> open;
  std::error_code failure;
  for (fs::directory_iterator entry("/proc/self/fd", failure), end; !failure && entry != end;
       entry.increment(failure)) {
    const std::string name = entry->path().filename().string();
    if (name.find_first_not_of("0123456789") == std::string::npos) {
      open.push_back(std::atoi(name.c_str()));
    }
  }
  std::sort(open.begin(), open.end());
  return open;
}

bool CheckReportTarget(const std::string& target, const ReportSurroundings& around,
                       std::string* error) {
  const std::vector<struct stat> sources = SourcesOf(around);
  if (target == "-") return CheckDescriptor(STDOUT_FILENO, "to standard output", sources, error);
  if (std::optional<int> fd = DescriptorNamed(target)) {
    return CheckDescriptor(*fd, target, sources, error);
  }
  struct stat through {};  // what the name leads to
  struct stat itself {};   // the name itself, a link as a link
  const bool exists = stat(target.c_str(), &through) == 0;
  const bool named = lstat(target.c_str(), &itself) == 0;
  if (exists && IsASource(through, sources)) {
    return Refuse(target, "it is a source of the run", error);
  }
  if (exists && (S_ISCHR(through.st_mode) || S_ISFIFO(through.st_mode))) return true;
  if (named && S_ISDIR(itself.st_mode)) return Refuse(target, "it is a folder", error);
  if (named && S_ISBLK(itself.st_mode)) return Refuse(target, "it is a block device", error);
  if (named && !S_ISREG(itself.st_mode) && !S_ISLNK(itself.st_mode)) {
    return Refuse(target, "it is not a file", error);
  }
  const fs::path folder = FolderOf(target);
  std::error_code failure;
  if (!fs::is_directory(folder, failure) && !MadeByTheRun(folder, around)) {
    return Refuse(target, "no folder " + Shown(folder.string()), error);
  }
  if (InsideASourceFolder(folder, sources)) {
    return Refuse(target, "it lies inside a source of the run", error);
  }
  if (std::string conflict = SnapshotConflict(target, around); !conflict.empty()) {
    return Refuse(target, conflict, error);
  }
  return true;
}

bool WriteReportFile(const std::string& target, const std::string& text, std::string* error) {
  if (target == "-") {
    std::fflush(stdout);
    return WriteInto(STDOUT_FILENO, text, "to standard output", error);
  }
  if (std::optional<int> fd = DescriptorNamed(target)) {
    return WriteInto(*fd, text, Shown(target), error);
  }
  struct stat through {};
  if (stat(target.c_str(), &through) == 0 &&
      (S_ISCHR(through.st_mode) || S_ISFIFO(through.st_mode))) {
    const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Refuse(target, std::strerror(errno), error);
    const bool ok = WriteInto(fd, text, Shown(target), error);
    if (close(fd) != 0 && ok) return Refuse(target, std::strerror(errno), error);
    return ok;
  }
  if (const int failure = ReplaceFile(target, text)) {
    return Refuse(target, std::strerror(failure), error);
  }
  return true;
}

}  // namespace app
