// Writing snapshots: the text format, and files that land in their folder whole, under a
// temporary name first and renamed into place, never through a link planted there.
#include "app/snapshot_recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>
#include <vector>

#include "app/png/png_snapshot.h"
#include "app/render/cp437_unicode.h"
#include "pc/machine.h"
#include "pc/printable_text.h"

namespace app {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string Shown(const std::filesystem::path& path) {
  return pc::PrintableText(path.string());
}

std::string Reason(int error) {
  return std::strerror(error);
}

// True for the name of a snapshot file that a run writes: "snap-", at least three digits and
// `extension`.
bool IsSnapshotName(const std::string& name, const std::string& extension) {
  const std::string prefix = "snap-";
  if (name.size() < prefix.size() + 3 + extension.size() || name.rfind(prefix, 0) != 0 ||
      name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
    return false;
  }
  for (size_t i = prefix.size(); i < name.size() - extension.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// Opens `dir` (made first, with its parents, when `create`); -1 with `error` set when it
// cannot be made or is not a folder.
int OpenFolder(const std::filesystem::path& dir, bool create, std::string* error) {
  if (create) {
    std::error_code failure;
    std::filesystem::create_directories(dir, failure);
    if (failure) {
      *error = "cannot make the folder " + Shown(dir) + ": " + failure.message();
      return -1;
    }
  }
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) *error = Shown(dir) + ": " + (errno == ENOTDIR ? "not a folder" : Reason(errno));
  return fd;
}

// Creates `name` in the folder for writing, as a new file: an old one of that name (a
// temporary a run left behind, or a link) is removed, never written through.
int CreateFresh(int dir_fd, const std::string& name) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(dir_fd, name.c_str(), kFlags, 0666);
  if (fd < 0 && errno == EEXIST && unlinkat(dir_fd, name.c_str(), 0) == 0) {
    fd = openat(dir_fd, name.c_str(), kFlags, 0666);
  }
  return fd;
}

// The name a file is written under before it is renamed to `name`: hidden, and unlike any
// other run's.
std::string TemporaryName(const std::string& name) {
  return "." + name + "." + std::to_string(getpid()) + ".tmp";
}

// Writes the file `name` into the folder: `fill` writes the content to a fresh temporary file
// (false with a reason), which is then renamed to `name`, replacing whatever had that name.
bool WriteWhole(int dir_fd, const std::filesystem::path& dir, const std::string& name,
                const std::function<bool(int fd, std::string* reason)>& fill, std::string* error) {
  const std::string temporary = TemporaryName(name);
  int fd = CreateFresh(dir_fd, temporary);
  std::string reason;
  bool ok = fd >= 0;
  if (!ok) reason = Reason(errno);
  if (ok) ok = fill(fd, &reason);
  if (fd >= 0 && close(fd) != 0 && ok) {
    reason = Reason(errno);
    ok = false;
  }
  if (ok && renameat(dir_fd, temporary.c_str(), dir_fd, name.c_str()) != 0) {
    reason = Reason(errno);
    ok = false;
  }
  if (!ok) {
    if (fd >= 0) unlinkat(dir_fd, temporary.c_str(), 0);
    *error = "cannot write " + Shown(dir / name) + ": " + reason;
  }
  return ok;
}

bool WriteAll(int fd, const std::string& content, std::string* reason) {
  for (size_t done = 0; done < content.size();) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *reason = n < 0 ? Reason(errno) : "nothing written";
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Checks that a file can be made in the folder.
bool CheckWritable(int dir_fd, const std::filesystem::path& dir, std::string* error) {
  const std::string probe = TemporaryName("probe");
  int fd = CreateFresh(dir_fd, probe);
  if (fd < 0) {
    *error = "cannot write in " + Shown(dir) + ": " + Reason(errno);
    return false;
  }
  close(fd);
  unlinkat(dir_fd, probe.c_str(), 0);
  return true;
}

// Removes the snapshot files with `extension` that an earlier run left in the folder: regular
// files only, never through a link.
bool RemoveEarlierSnapshots(int dir_fd, const std::filesystem::path& dir,
                            const std::string& extension, std::string* error) {
  int listing_fd = fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  DIR* listing = listing_fd < 0 ? nullptr : fdopendir(listing_fd);
  if (listing == nullptr) {
    if (listing_fd >= 0) close(listing_fd);
    *error = "cannot read the folder " + Shown(dir) + ": " + Reason(errno);
    return false;
  }
  rewinddir(listing);  // the copy shares the folder's read position
  std::vector<std::string> earlier;
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    if (IsSnapshotName(entry->d_name, extension)) earlier.push_back(entry->d_name);
  }
  int read_error = errno;
  closedir(listing);
  if (read_error != 0) {
    *error = "cannot read the folder " + Shown(dir) + ": " + Reason(read_error);
    return false;
  }
  for (const std::string& name : earlier) {
    struct stat info;
    if (fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    if (unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      *error = "cannot remove " + Shown(dir / name) + ": " + Reason(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

std::string FormatSnapshot(const pc::ScreenImage& image, int bells) {
  std::string text;
  for (int row = 0; row < image.rows; ++row) {
    for (int column = 0; column < image.columns; ++column) {
      uint8_t code = image.at(row, column).character;
      AppendUtf8(code == 0 ? U' ' : Cp437ToUnicode32(code), text);
    }
    text += '\n';
  }
  text += '\n';
  for (int row = 0; row < image.rows; ++row) {
    for (int column = 0; column < image.columns; ++column) {
      uint8_t attribute = image.at(row, column).attribute;
      text += kHexDigits[attribute >> 4];
      text += kHexDigits[attribute & 15];
    }
    text += '\n';
  }
  text += '\n';
  text += "bells: " + std::to_string(bells) + "\n";
  return text;
}

bool IsSnapshotFileName(const std::string& name) {
  return IsSnapshotName(name, ".txt") || IsSnapshotName(name, ".png");
}

std::string SnapshotName(int number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "snap-" + digits;
}

SnapshotRecorder::SnapshotRecorder(std::optional<std::filesystem::path> text_dir,
                                   std::optional<std::filesystem::path> png_dir,
                                   const ScreenRenderer* renderer)
    : text_dir_(std::move(text_dir)), png_dir_(std::move(png_dir)), renderer_(renderer) {
  if (renderer_ == nullptr) png_dir_.reset();
}

SnapshotRecorder::~SnapshotRecorder() {
  if (text_fd_ >= 0) close(text_fd_);
  if (png_fd_ >= 0) close(png_fd_);
}

bool SnapshotRecorder::Prepare(std::string* error) {
  // Both folders are checked before anything is removed from either.
  if (text_dir_ && text_fd_ < 0 && (text_fd_ = OpenFolder(*text_dir_, true, error)) < 0) {
    return false;
  }
  if (png_dir_ && png_fd_ < 0 && (png_fd_ = OpenFolder(*png_dir_, true, error)) < 0) {
    return false;
  }
  if (text_dir_ && !CheckWritable(text_fd_, *text_dir_, error)) return false;
  if (png_dir_ && !CheckWritable(png_fd_, *png_dir_, error)) return false;
  return (!text_dir_ || RemoveEarlierSnapshots(text_fd_, *text_dir_, ".txt", error)) &&
         (!png_dir_ || RemoveEarlierSnapshots(png_fd_, *png_dir_, ".png", error));
}

bool SnapshotRecorder::Record(const pc::Machine& machine, std::string* error) {
  if (!active()) return true;
  if (text_dir_ && text_fd_ < 0 && (text_fd_ = OpenFolder(*text_dir_, false, error)) < 0) {
    return false;
  }
  if (png_dir_ && png_fd_ < 0 && (png_fd_ = OpenFolder(*png_dir_, false, error)) < 0) {
    return false;
  }
  pc::ScreenImage image = pc::CaptureScreen(machine);
  std::string name = SnapshotName(written_ + 1);
  if (text_dir_) {
    const std::string text = FormatSnapshot(image, bells_);
    auto fill = [&](int fd, std::string* reason) { return WriteAll(fd, text, reason); };
    if (!WriteWhole(text_fd_, *text_dir_, name + ".txt", fill, error)) return false;
  }
  if (png_dir_) {
    // The picture writer takes a path: the fresh file's own, which cannot lead anywhere else.
    auto fill = [&](int fd, std::string* reason) {
      const std::string own_path = "/proc/self/fd/" + std::to_string(fd);
      if (WritePngSnapshot(*renderer_, image, own_path, reason)) return true;
      size_t colon = reason->find(own_path + ": ");
      if (colon != std::string::npos) reason->erase(0, colon + own_path.size() + 2);
      return false;
    };
    if (!WriteWhole(png_fd_, *png_dir_, name + ".png", fill, error)) return false;
  }
  ++written_;
  bells_ = 0;
  return true;
}

}  // namespace app
